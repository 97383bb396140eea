// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperTransport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>

#include "IdClock.h"
#include "IdException.h"
#include "IdStack.h"

namespace {

// The helper takes an order within 1/2000 s once a token is due; one that
// takes none for this long is stuck.
constexpr uint32_t kStuckAfterMs = 5000;
constexpr uint32_t kUsualTtl = 64;

// The exception a failed socket call of our own would raise.
[[noreturn]] void RaiseSocketError(int ACode) {
    throw EIdSocketError(ACode, TIdStack::SocketErrorMessage(ACode, std::strerror(ACode)));
}

}  // namespace

void THelperTransport::SetTtl(int ATtl) {
    if (ATtl == -1) {
        FTtl = kUsualTtl;
        return;
    }
    if (ATtl < 1 || ATtl > 255) RaiseSocketError(EINVAL);
    FTtl = static_cast<uint32_t>(ATtl);
}

uint16_t THelperTransport::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) {
    if (ARequest.size() > kHelperMaxMessage) throw EIdPackageSizeTooBig();
    if (ARequest.size() < kHelperMinMessage) RaiseSocketError(EINVAL);
    if (FLost) RaiseSocketError(ECONNRESET);
    if (!FChannel.Start()) throw EIdInvalidSocket();
    // The helper that owes this transport's earlier orders ended: they will
    // not be answered, and the orders from here on go to a new transport.
    if (FGeneration != 0 && FGeneration != FChannel.Generation()) {
        FLost = true;
        RaiseSocketError(ECONNRESET);
    }
    FGeneration = FChannel.Generation();
    const int limit = ALimitMs == -1 ? static_cast<int>(kHelperMaxLimitMs)
                                     : std::clamp(ALimitMs, 0, static_cast<int>(kHelperMaxLimitMs));
    std::array<uint8_t, kHelperMaxOrder> order;
    // An IPv6 target's zone goes with it: the helper sends out of that
    // interface, or refuses one that names none.
    const size_t length =
        ATarget.IsIpv6()
            ? BuildEcho6Order(order, ATarget.Bytes.data(), ATarget.Scope, FTtl, static_cast<uint32_t>(limit), ARequest)
            : BuildEchoOrder(order, ATarget.Bytes.data(), FTtl, static_cast<uint32_t>(limit), ARequest);
    const auto record = std::span<const uint8_t>(order.data(), length);
    const uint16_t sequence = EchoWire::Load16(ARequest, EchoWire::kSequenceAt);
    const uint32_t start = TickMs();
    for (;;) {
        const int code = FChannel.TrySend(record, sequence);
        if (code == 0) break;
        if (code == EINTR) continue;
        if (code != EAGAIN) LoseChannel(code == EPIPE ? ECONNRESET : code);
        const uint32_t waited = ElapsedMs(start, TickMs());
        if (waited >= kStuckAfterMs) {
            FChannel.Kill();
            LoseChannel(ETIMEDOUT);
        }
        // Replies are read while the order waits: the helper may itself be
        // waiting to hand them over before it takes more orders.
        const short events = FChannel.Wait(static_cast<int>(kStuckAfterMs - waited), POLLIN | POLLOUT);
        if (events & POLLIN) ReadWaitingReplies();
    }
    return FChannel.Identifier();
}

bool THelperTransport::Wait(int AMilliseconds) {
    if (!FQueue.empty()) return true;
    if (FChannel.State() != THelperState::Running) return false;
    return FChannel.Wait(AMilliseconds, POLLIN) != 0;
}

bool THelperTransport::Receive(TEchoEvent& AEvent) {
    TQueued next;
    if (!FQueue.empty()) {
        next = std::move(FQueue.front());
        FQueue.pop_front();
    } else {
        // A helper that owes nothing has nothing to say: no read needed.
        if (FChannel.State() != THelperState::Running || FChannel.Owed() == 0) return false;
        THelperReply reply;
        int error = 0;
        switch (FChannel.TryReceive(reply, error)) {
        case THelperChannel::TReceived::Empty: return false;
        case THelperChannel::TReceived::Lost: LoseChannel(error);
        case THelperChannel::TReceived::Reply: next = Take(reply); break;
        }
    }
    FDatagram = std::move(next.Datagram);
    AEvent = TEchoEvent{};
    AEvent.Kind = next.Kind;
    AEvent.HasSequence = true;
    AEvent.Sequence = next.Sequence;
    AEvent.Error = next.Error;
    AEvent.ArrivalNs = next.ArrivalNs;
    AEvent.Scope = next.Scope;
    if (next.Kind == TEchoEvent::TKind::Datagram) AEvent.Datagram = FDatagram;
    return true;
}

THelperTransport::TQueued THelperTransport::Take(const THelperReply& AReply) {
    // The channel let through only replies about orders the helper owed.
    TQueued queued;
    queued.Sequence = AReply.Sequence;
    switch (AReply.Kind) {
    case THelperRecordKind::Answer:
    case THelperRecordKind::Answer6:
        queued.Kind = TEchoEvent::TKind::Datagram;
        queued.Datagram.assign(AReply.Datagram.begin(), AReply.Datagram.end());
        queued.ArrivalNs = AReply.ArrivalNs;
        queued.Scope = AReply.Scope;  // 0 for IPv4
        break;
    case THelperRecordKind::TimedOut: queued.Kind = TEchoEvent::TKind::TimedOut; break;
    case THelperRecordKind::Failed:
        queued.Kind = TEchoEvent::TKind::Failed;
        queued.Error = static_cast<int>(AReply.Code);
        break;
    default:  // Refused: the helper would not send it (a multicast target, say)
        queued.Kind = TEchoEvent::TKind::Refused;
        queued.Error = static_cast<int>(AReply.Code);
        break;
    }
    return queued;
}

void THelperTransport::ReadWaitingReplies() {
    for (;;) {
        THelperReply reply;
        int error = 0;
        switch (FChannel.TryReceive(reply, error)) {
        case THelperChannel::TReceived::Empty: return;
        case THelperChannel::TReceived::Lost: LoseChannel(error);
        case THelperChannel::TReceived::Reply: FQueue.push_back(Take(reply)); break;
        }
    }
}

void THelperTransport::LoseChannel(int AError) {
    // The channel is closed already or closed here; the next Send starts a
    // new helper. What was queued stays to be handed up.
    FChannel.Stop();
    FLost = true;
    RaiseSocketError(AError);
}
