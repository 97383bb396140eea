// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoAccess.h"

#include <cerrno>
#include <cstring>

#include "DualStackTransport.h"
#include "HelperTransport.h"
#include "IdClock.h"
#include "IdException.h"
#include "IdStack.h"
#include "PingTransport.h"
#include "RawTransport.h"

namespace {

constexpr uint32_t kAskPingAgainMs = 1000;

// An IPv6 socket refused (IPv6 off in this kernel, say) fails the request
// that needed it, as a failed send does.
[[noreturn]] void RaiseOpenRefused(int ACode) {
    throw EIdSocketError(ACode, TIdStack::SocketErrorMessage(ACode, std::strerror(ACode)));
}

// The transport of a socket kind over both families: the socket of the
// first request's family open, the other one opened when first needed (the
// same right grants both). An exchange with one host opens one socket.
template <typename TSocketTransport, typename... TArgs>
std::unique_ptr<TEchoTransport> DualStack(std::unique_ptr<TSocketTransport> AFirst, int AFamily, TArgs... AArgs) {
    return std::make_unique<TDualStackTransport>(std::move(AFirst), AFamily,
                                                 [AArgs...](int AOther) -> std::unique_ptr<TEchoTransport> {
                                                     auto other = std::make_unique<TSocketTransport>();
                                                     const int refused = other->Open(AArgs..., AOther);
                                                     if (refused != 0) RaiseOpenRefused(refused);
                                                     return other;
                                                 });
}

}  // namespace

std::unique_ptr<TEchoTransport> TEchoAccess::Open(uint16_t AIdentifier, int AFamily) {
    if (!FRawRefused) {
        auto raw = std::make_unique<TRawTransport>();
        const int refused = raw->Open(AIdentifier, AFamily);
        if (refused == 0) return DualStack(std::move(raw), AFamily, AIdentifier);
        if (refused != EPERM && refused != EACCES) throw EIdInvalidSocket();
        FRawRefused = true;
    }
    if (!FPingRefused || ElapsedMs(FPingRefusedAt, TickMs()) >= kAskPingAgainMs) {
        auto ping = std::make_unique<TPingTransport>();
        const int refused = ping->Open(AFamily);
        if (refused == 0) {
            FPingRefused = false;
            return DualStack(std::move(ping), AFamily);
        }
        // A family this kernel lacks says nothing about the right to ping.
        if (refused == EAFNOSUPPORT) throw EIdInvalidSocket();
        FPingRefused = true;
        FPingRefusedAt = TickMs();
    }
    if (!FHelper.Start()) throw EIdInvalidSocket();
    return std::make_unique<THelperTransport>(FHelper);
}

void TEchoAccess::Abandon() {
    if (FHelper.State() == THelperState::Running) FHelper.Kill();
}

TIcmpAccess TEchoAccess::Probe() {
    if (!FRawRefused) {
        TRawTransport raw;
        const int refused = raw.Open(0);
        if (refused == 0) return TIcmpAccess::Raw;
        if (refused == EPERM || refused == EACCES) FRawRefused = true;
    }
    TPingTransport ping;
    if (ping.Open() == 0) return TIcmpAccess::Datagram;
    if (FHelper.State() == THelperState::Running) return TIcmpAccess::Helper;
    return THelperChannel::Installed() == THelperState::NotStarted ? TIcmpAccess::Helper : TIcmpAccess::None;
}

THelperState TEchoAccess::HelperState() const {
    return FHelper.State() == THelperState::NotStarted ? THelperChannel::Installed() : FHelper.State();
}
