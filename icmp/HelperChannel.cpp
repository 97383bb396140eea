// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperChannel.h"

#include <cerrno>
#include <filesystem>
#include <linux/capability.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoWire.h"
#include "ExtendedAttribute.h"
#include "IdClock.h"
#include "ProcessOps.h"

namespace {

constexpr uint32_t kRetryAfterMs = 5000;
// The helper says Ready at once; a helper that does not within this is stuck.
constexpr int kHelperReadyMs = 5000;

// True when a security.capability value (struct vfs_cap_data, little-endian)
// puts cap_net_raw into the permitted set: what the helper raises for its one
// socket() call.
bool PermitsNetRaw(const std::string& AValue) {
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(AValue.data()), AValue.size());
    if (bytes.size() < XATTR_CAPS_SZ_1) return false;
    const uint32_t revision = EchoWire::Load32(bytes, 0) & VFS_CAP_REVISION_MASK;
    const size_t expected = revision == VFS_CAP_REVISION_1   ? XATTR_CAPS_SZ_1
                            : revision == VFS_CAP_REVISION_2 ? XATTR_CAPS_SZ_2
                            : revision == VFS_CAP_REVISION_3 ? XATTR_CAPS_SZ_3
                                                             : 0;
    if (bytes.size() != expected) return false;
    const uint32_t permittedLow = EchoWire::Load32(bytes, 4);  // capabilities 0..31
    return (permittedLow & (1u << CAP_NET_RAW)) != 0;
}

}  // namespace

std::string THelperChannel::InstalledPath() {
    const std::filesystem::path path = OwnProgramFolder() + "/../libexec/quorvane/quorvane-icmp-helper";
    return path.lexically_normal().string();
}

THelperState THelperChannel::Installed() {
    const TAttributeRead read = ReadExtendedAttribute(InstalledPath(), "security.capability", XATTR_CAPS_SZ_3);
    switch (read.Error) {
    case 0: return PermitsNetRaw(read.Value) ? THelperState::NotStarted : THelperState::NoCapability;
    case ENOENT:
    case ENOTDIR: return THelperState::Missing;
    case ENODATA:  // no file capability
    case ENOTSUP:  // a file system without extended attributes holds none
    case ERANGE:   // longer than any capability
        return THelperState::NoCapability;
    default: return THelperState::Failed;
    }
}

THelperChannel::~THelperChannel() { Stop(); }

bool THelperChannel::Start() {
    // A helper that ended since the last request shows when an order is
    // sent to it or its channel is read: the channel is then lost, and the
    // next Start starts a new one. No look ahead of that on every order.
    if (FState == THelperState::Running) return true;
    if (FState != THelperState::NotStarted && ElapsedMs(FFailedAt, TickMs()) < kRetryAfterMs) return false;
    int handles[2];
    if (!OpenRecordPair(handles)) {
        Lost(THelperState::Failed);
        return false;
    }
    FChannel.Adopt(handles[0]);
    FChild = SpawnWithChannel(InstalledPath(), handles[1]);
    const int spawnError = errno;
    close(handles[1]);
    if (FChild < 0) {
        Lost(spawnError == ENOENT ? THelperState::Missing : THelperState::Failed);
        return false;
    }
    return AwaitReady();
}

bool THelperChannel::AwaitReady() {
    THelperReply reply;
    int error = 0;
    if (!FChannel.WaitReadable(kHelperReadyMs) || TryReceive(reply, error) != TReceived::Reply ||
        reply.Kind != THelperRecordKind::Ready) {
        Lost(THelperState::Failed);
        return false;
    }
    if (reply.Code != 0) {
        Lost(reply.Code == EPERM || reply.Code == EACCES ? THelperState::NoCapability : THelperState::Failed);
        return false;
    }
    FIdentifier = reply.Identifier;
    FState = THelperState::Running;
    ++FGeneration;
    return true;
}

int THelperChannel::TrySend(std::span<const uint8_t> ARecord, uint16_t ASequence) {
    if (FChannel.SendRecord(ARecord.data(), ARecord.size(), MSG_DONTWAIT) < 0) return errno;
    if (!FOwed.test(ASequence)) ++FOwedCount;
    FOwed.set(ASequence);
    return 0;
}

short THelperChannel::Wait(int AMilliseconds, short AEvents) { return FChannel.WaitEvents(AMilliseconds, AEvents); }

THelperChannel::TReceived THelperChannel::TryReceive(THelperReply& AReply, int& AError) {
    const int got = FChannel.ReceiveDatagram(FRecord.data(), static_cast<int>(FRecord.size()), MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return TReceived::Empty;
    if (got <= 0) {
        // 0: the helper is gone (it never sends an empty record).
        AError = got == 0 ? ECONNRESET : errno;
        Lost(THelperState::NotStarted);
        return TReceived::Lost;
    }
    AReply = ParseHelperReply(std::span<const uint8_t>(FRecord.data(), static_cast<size_t>(got)));
    const bool owed = AReply.Valid && AReply.Kind != THelperRecordKind::Ready && FOwed.test(AReply.Sequence);
    // Ready comes once, before any order; every other reply settles an order.
    if (!AReply.Valid || (AReply.Kind == THelperRecordKind::Ready ? FState == THelperState::Running : !owed)) {
        AError = EPROTO;
        Lost(THelperState::NotStarted);
        return TReceived::Lost;
    }
    if (owed) {
        FOwed.reset(AReply.Sequence);
        --FOwedCount;
    }
    return TReceived::Reply;
}

void THelperChannel::Lost(THelperState AState) {
    Stop();
    FState = AState;
    FFailedAt = TickMs();
}

void THelperChannel::Kill() {
    if (FChild > 0) KillChild(FChild);
    Stop();
}

void THelperChannel::Stop() {
    FChannel.ShutAndClose();
    if (FChild > 0) ReapChild(FChild);
    FChild = -1;
    FIdentifier = 0;
    FOwed.reset();
    FOwedCount = 0;
    FState = THelperState::NotStarted;
}
