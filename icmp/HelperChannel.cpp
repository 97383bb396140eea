// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <span>
#include <unistd.h>

#include "IdClock.h"
#include "IdException.h"
#include "IdStack.h"
#include "ProcessOps.h"

namespace {

constexpr uint32_t kRetryAfterMs = 5000;
// The helper answers at once; a helper that does not within this is stuck.
constexpr int kHelperAnswerMs = 5000;

// The exception a failed socket call of our own would raise.
[[noreturn]] void RaiseSocketError(int ACode) {
    throw EIdSocketError(ACode, TIdStack::SocketErrorMessage(ACode, std::strerror(ACode)));
}

}  // namespace

THelperChannel& THelperChannel::Shared() {
    static THelperChannel channel;
    return channel;
}

std::string THelperChannel::InstalledPath() {
    const std::filesystem::path path = OwnProgramFolder() + "/../libexec/quorvane/quorvane-icmp-helper";
    return path.lexically_normal().string();
}

THelperChannel::~THelperChannel() { Stop(); }

bool THelperChannel::Start() {
    if (FState == THelperState::Running) {
        // A helper that ended since the last exchange is collected and
        // started again, rather than failing the next send.
        if ((FChannel.WaitEvents(0) & POLLHUP) == 0) return true;
        Stop();
    }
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
    if (!FChannel.WaitReadable(kHelperAnswerMs) || !ReadReply(reply) || reply.Kind != THelperRecordKind::Ready) {
        Lost(THelperState::Failed);
        return false;
    }
    if (reply.Code != 0) {
        Lost(reply.Code == EPERM || reply.Code == EACCES ? THelperState::NoCapability : THelperState::Failed);
        return false;
    }
    FState = THelperState::Running;
    return true;
}

bool THelperChannel::ReadReply(THelperReply& AReply) {
    const int got = FChannel.ReceiveDatagram(FRecord.data(), static_cast<int>(FRecord.size()));
    if (got <= 0) {
        // 0: the helper is gone (it never sends an empty record).
        const int code = got == 0 ? ECONNRESET : errno;
        Lost(THelperState::NotStarted);
        errno = code;
        return false;
    }
    AReply = ParseHelperReply(std::span<const uint8_t>(FRecord.data(), static_cast<size_t>(got)));
    if (!AReply.Valid) {
        Lost(THelperState::NotStarted);
        errno = EPROTO;
        return false;
    }
    return true;
}

uint16_t THelperChannel::SendEcho(const uint8_t ADestination[4], int ATtl, const uint8_t* AMessage, int ALength) {
    std::array<uint8_t, kHelperMaxOrder> order;
    if (ALength < 0 || static_cast<size_t>(ALength) > kHelperMaxMessage) throw EIdPackageSizeTooBig();
    const size_t length = BuildEchoOrder(order, ADestination, static_cast<uint32_t>(ATtl),
                                         std::span<const uint8_t>(AMessage, static_cast<size_t>(ALength)));
    if (FChannel.SendRecord(order.data(), length) < 0) {
        const int code = errno;
        Lost(THelperState::NotStarted);
        RaiseSocketError(code);
    }
    // Answers to an earlier exchange may still be queued ahead of the outcome.
    for (;;) {
        THelperReply reply;
        if (!FChannel.WaitReadable(kHelperAnswerMs)) {
            Lost(THelperState::NotStarted);
            RaiseSocketError(ETIMEDOUT);
        }
        if (!ReadReply(reply)) RaiseSocketError(errno);
        if (reply.Kind == THelperRecordKind::Answer) continue;
        if (reply.Kind == THelperRecordKind::Refused) RaiseSocketError(EINVAL);
        if (reply.Kind != THelperRecordKind::Sent) RaiseSocketError(EPROTO);
        if (reply.Code == EMSGSIZE) throw EIdPackageSizeTooBig();
        if (reply.Code != 0) RaiseSocketError(static_cast<int>(reply.Code));
        return reply.Identifier;
    }
}

void THelperChannel::EndExchange() {
    if (FState != THelperState::Running) return;
    std::array<uint8_t, 4> order;
    if (FChannel.SendRecord(order.data(), BuildEndOrder(order)) < 0) Lost(THelperState::NotStarted);
}

bool THelperChannel::WaitReadable(int AMilliseconds) { return FChannel.WaitReadable(AMilliseconds); }

int THelperChannel::ReceiveAnswer(uint8_t* ABuffer, int ALength) {
    THelperReply reply;
    if (!ReadReply(reply)) return -1;
    if (reply.Kind != THelperRecordKind::Answer) {
        errno = EPROTO;
        return -1;
    }
    const size_t length = std::min(reply.Datagram.size(), static_cast<size_t>(std::max(ALength, 0)));
    if (length > 0) std::memcpy(ABuffer, reply.Datagram.data(), length);
    return static_cast<int>(length);
}

void THelperChannel::Lost(THelperState AState) {
    Stop();
    FState = AState;
    FFailedAt = TickMs();
}

void THelperChannel::Stop() {
    FChannel.ShutAndClose();
    if (FChild > 0) ReapChild(FChild);
    FChild = -1;
    FState = THelperState::NotStarted;
}
