// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdIcmpClient.h"

#include <span>

#include "EchoSecret.h"
#include "IcmpPacket.h"
#include "IdClock.h"
#include "IdStack.h"

TIdIcmpClient::TIdIcmpClient(TComponent* AOwner) : TIdRawClient(AOwner) {
    Protocol = 1;
    ReceiveTimeout = 5000;
}

void TIdIcmpClient::EchoExchange(const std::string& AData, uint16_t ASequence) {
    if (ASequence != 0) FSequenceCounter = ASequence;
    // Started from a pause of a run that sends ahead: its requests in flight
    // keep their numbers, and this one takes the next free one.
    while (RawSocket.InFlight(FSequenceCounter)) ++FSequenceCounter;
    BuildRequest(AData);
    SendRequest();
    CollectReply();
    FireReply(LastStatus);
    ++FSequenceCounter;  // wraps from 65535 to 0
}

uint16_t TIdIcmpClient::NextFreeSequence() {
    while (RawSocket.InFlight(FSequenceCounter)) ++FSequenceCounter;
    return FSequenceCounter;
}

TLookupPool& TIdIcmpClient::Lookups() {
    if (!FLookups) FLookups = std::make_unique<TLookupPool>();
    return *FLookups;
}

void TIdIcmpClient::BuildRequest(const std::string& AData) {
    FRequestLength = kEchoRequestLength;
    FIdentifier = static_cast<uint16_t>(OwnProcessId() & 0xFFFF);
    BuildEchoRequest(FRequestArea, FIdentifier, FSequenceCounter, TickMs(), DrawEchoSecret(), AData);
}

void TIdIcmpClient::SendRequest() {
    // The clock starts once the name is resolved, so the round trip measures
    // the network and not the lookup.
    TIpv4Address target;
    TIdStack::ResolveAddressBytes(Host, target.data());
    RawSocket.Send(target, std::span<const uint8_t>(FRequestArea).first(static_cast<size_t>(FRequestLength)),
                   FIdentifier, ReceiveTimeout, OutgoingTtl);
}

void TIdIcmpClient::CollectReply() {
    TReplyStatus status;
    AwaitReply(ReceiveTimeout, status);
    LastStatus = status;
}

void TIdIcmpClient::AwaitReply(int /*ALimit: the deadline the engine filed*/, TReplyStatus& AStatus) {
    const uint16_t sequence = FSequenceCounter;
    TEchoOutcome outcome;
    try {
        for (;;) {
            // What is queued is read before the deadline is judged: an answer
            // that came in time is not lost to a late look.
            RawSocket.Drain();
            outcome = RawSocket.Outcome(sequence);
            if (outcome.Kind != TEchoOutcome::TKind::Pending) break;
            RawSocket.WaitAndDrain(RawSocket.MsUntilDue(sequence));
        }
    } catch (...) {
        RawSocket.Release(sequence);
        throw;
    }
    RawSocket.Release(sequence);
    RaiseFailure(outcome);
    AStatus = ReplyStatusOf(outcome, sequence);
}

void TIdIcmpClient::FireReply(const TReplyStatus& AStatus) {
    if (&AStatus != &LastStatus) LastStatus = AStatus;
    if (OnReply) OnReply(this, LastStatus);
}
