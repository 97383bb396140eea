// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoAccess.h"

#include <cerrno>

#include "HelperTransport.h"
#include "IdClock.h"
#include "IdException.h"
#include "PingTransport.h"
#include "RawTransport.h"

namespace {

constexpr uint32_t kAskPingAgainMs = 1000;

}  // namespace

std::unique_ptr<TEchoTransport> TEchoAccess::Open(uint16_t AIdentifier) {
    if (!FRawRefused) {
        auto raw = std::make_unique<TRawTransport>();
        const int refused = raw->Open(AIdentifier);
        if (refused == 0) return raw;
        if (refused != EPERM && refused != EACCES) throw EIdInvalidSocket();
        FRawRefused = true;
    }
    if (!FPingRefused || ElapsedMs(FPingRefusedAt, TickMs()) >= kAskPingAgainMs) {
        auto ping = std::make_unique<TPingTransport>();
        if (ping->Open() == 0) {
            FPingRefused = false;
            return ping;
        }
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
