// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdIcmpClient.h"

#include <span>

#include "EchoSecret.h"
#include "IdClock.h"
#include "IdStack.h"

TIdIcmpClient::TIdIcmpClient(TComponent* AOwner) : TIdRawClient(AOwner) {
    Protocol = 1;
    ReceiveTimeout = 5000;
}

void TIdIcmpClient::EchoExchange(const std::string& AData, uint16_t ASequence) {
    if (ASequence != 0) Engine.SetSequenceCounter(ASequence);
    // Started from a pause of a run that sends ahead: its requests in flight
    // keep their numbers, and this one takes the next free one.
    FSequence = Engine.NextFreeSequence();
    BuildRequest(AData);
    SendRequest();
    CollectReply();
    FireReply(LastStatus);
    Engine.SequenceUsed(FSequence);  // wraps from 65535 to 0
}

void TIdIcmpClient::CheckCanSend() const {
    // The client's socket is opened for Protocol: for any other protocol than
    // ICMP it could carry no echo request.
    if (Protocol != 1) throw EIdInvalidSocket();
}

void TIdIcmpClient::BuildRequest(const std::string& AData) {
    FRequestLength = kEchoRequestLength;
    BuildEchoRequest(FRequestArea, Engine.Identifier(), FSequence, TickMs(), DrawEchoSecret(), AData);
}

void TIdIcmpClient::SendRequest() {
    // The same lookups as a run's, waited for here. The clock starts once the
    // name is resolved, so the round trip measures the network and not the
    // lookup.
    const TIpAddress target = Engine.Lookups().Resolve(Host);
    CheckCanSend();
    Engine.Send(target, std::span<const uint8_t>(FRequestArea).first(static_cast<size_t>(FRequestLength)),
                ReceiveTimeout, OutgoingTtl);
}

void TIdIcmpClient::CollectReply() {
    TReplyStatus status;
    AwaitReply(ReceiveTimeout, status);
    LastStatus = status;
}

void TIdIcmpClient::AwaitReply(int /*ALimit: the deadline the engine filed*/, TReplyStatus& AStatus) {
    TEchoOutcome outcome;
    // A socket's answer from this machine is often queued by the time the
    // send returns; the helper's never is.
    if (Engine.Kind() != TIcmpAccess::Helper) Engine.Drain();
    for (;;) {
        // Every wait ends with a drain: what is queued is read before the
        // deadline is judged, and an answer that came in time is not lost
        // to a late look.
        outcome = Engine.Outcome(FSequence);
        if (outcome.Kind != TEchoOutcome::TKind::Pending) break;
        Engine.Wait(Engine.MsUntilDue(FSequence));
    }
    Engine.Release(FSequence);
    RaiseFailure(outcome);
    AStatus = ReplyStatusOf(outcome, FSequence);
}

void TIdIcmpClient::FireReply(const TReplyStatus& AStatus) {
    if (&AStatus != &LastStatus) LastStatus = AStatus;
    if (OnReply) OnReply(this, LastStatus);
}
