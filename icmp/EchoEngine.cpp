// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoEngine.h"

#include <cerrno>
#include <optional>

#include <cstring>

#include "IdClock.h"
#include "IdException.h"
#include "IdStack.h"

namespace {

// The helper times its requests out itself and says so; a helper that has
// not said anything this long after a deadline is stuck, and the request
// counts as timed out.
constexpr uint32_t kHelperGraceMs = 2000;

// True when tick ANow is past AThen, on a clock that wraps. Ticks are whole
// milliseconds: a deadline tick is reached up to a millisecond before the
// limit has run out, and only the tick after it is surely past it.
bool Passed(uint32_t AThen, uint32_t ANow) { return static_cast<int32_t>(ANow - AThen) > 0; }

}  // namespace

TEchoEngine::TEchoEngine(TEchoAccess& AAccess) : FAccess(AAccess) {}

TEchoEngine::~TEchoEngine() = default;

void TEchoEngine::Send(const TIpv4Address& ATarget, std::span<const uint8_t> ARequest, uint16_t AIdentifier,
                       int ALimitMs, int ATtl) {
    if (!FTransport) FTransport = FAccess.Open(AIdentifier);
    try {
        FTransport->SetTtl(ATtl);
        TFlight flight;
        const uint32_t sent = TickMs();
        FWireIdentifier = FTransport->Send(ATarget, ARequest, ALimitMs);
        flight.Sent = DescribeSent(ARequest, ATarget, FWireIdentifier);
        flight.Outcome.SentTick = sent;
        flight.Deadline = sent + static_cast<uint32_t>(ALimitMs > 0 ? ALimitMs : 0);
        FFlights[flight.Sent.Sequence] = flight;
    } catch (...) {
        CloseWhenIdle();
        throw;
    }
}

void TEchoEngine::Drain() {
    if (!FTransport) return;
    TEchoEvent event;
    // Bounded, so that a flood cannot keep the caller here: what is left is
    // read at the next call.
    for (size_t read = 0; read < 4 * kMaxInFlight && FTransport->Receive(event); ++read) File(event);
}

void TEchoEngine::WaitAndDrain(int AMilliseconds) {
    if (!FTransport) return;
    if (FTransport->Wait(AMilliseconds)) Drain();
}

void TEchoEngine::File(const TEchoEvent& AEvent) {
    std::optional<uint16_t> sequence;
    if (AEvent.HasSequence || AEvent.Kind != TEchoEvent::TKind::Datagram)
        sequence = AEvent.Sequence;
    else
        sequence = SequenceAbout(AEvent.Datagram, FWireIdentifier);
    if (!sequence) return;
    const auto found = FFlights.find(*sequence);
    if (found == FFlights.end()) return;
    TFlight& flight = found->second;
    TEchoOutcome& outcome = flight.Outcome;
    // One answer per request: what comes after it is not looked at.
    if (outcome.Kind != TEchoOutcome::TKind::Pending) return;
    const uint32_t now = TickMs();
    switch (AEvent.Kind) {
    case TEchoEvent::TKind::TimedOut:
        outcome.Kind = TEchoOutcome::TKind::TimedOut;
        outcome.EndTick = now;
        return;
    case TEchoEvent::TKind::SendFailed:
        outcome.Kind = TEchoOutcome::TKind::Failed;
        outcome.Failure =
            AEvent.Error == EMSGSIZE ? TEchoOutcome::TFailure::PackageSizeTooBig : TEchoOutcome::TFailure::SocketError;
        outcome.Error = AEvent.Error;
        outcome.EndTick = now;
        return;
    case TEchoEvent::TKind::Datagram: break;
    }
    // An answer read after the deadline came too late: the wait was over.
    if (Passed(flight.Deadline, now) && Kind() != TIcmpAccess::Helper) return;
    const TDecodedReply reply = DecodeDatagram(AEvent.Datagram, flight.Sent);
    if (reply.Verdict == TDecodeVerdict::Skip) return;
    outcome.EndTick = now;
    if (reply.Verdict == TDecodeVerdict::UnexpectedType) {
        outcome.Kind = TEchoOutcome::TKind::Failed;
        outcome.Failure = TEchoOutcome::TFailure::UnexpectedType;
        return;
    }
    outcome.Kind = TEchoOutcome::TKind::Answered;
    ++FAnswersFiled;
    outcome.Reply = reply;
    outcome.ByteCount = static_cast<int32_t>(AEvent.Datagram.size());
}

TEchoOutcome TEchoEngine::Outcome(uint16_t ASequence) const {
    const auto found = FFlights.find(ASequence);
    if (found == FFlights.end()) return {};
    TEchoOutcome outcome = found->second.Outcome;
    if (outcome.Kind == TEchoOutcome::TKind::Pending && MsUntilDue(ASequence) == 0) {
        outcome.Kind = TEchoOutcome::TKind::TimedOut;
        outcome.EndTick = TickMs();
    }
    return outcome;
}

int TEchoEngine::MsUntilDue(uint16_t ASequence) const {
    const auto found = FFlights.find(ASequence);
    if (found == FFlights.end()) return 0;
    if (found->second.Outcome.Kind != TEchoOutcome::TKind::Pending) return 0;
    uint32_t due = found->second.Deadline;
    // Over the helper the outcome is the helper's to give.
    if (Kind() == TIcmpAccess::Helper) due += kHelperGraceMs;
    const uint32_t now = TickMs();
    if (Passed(due, now)) return 0;
    return static_cast<int>(due - now) + 1;
}

void TEchoEngine::Release(uint16_t ASequence) {
    FFlights.erase(ASequence);
    CloseWhenIdle();
}

void TEchoEngine::CloseWhenIdle() {
    if (FFlights.empty()) Close();
}

void TEchoEngine::Close() { FTransport.reset(); }

TReplyStatus ReplyStatusOf(const TEchoOutcome& AOutcome, uint16_t ASequence) {
    TReplyStatus status;
    status.RoundTripMs = ElapsedMs(AOutcome.SentTick, AOutcome.EndTick);
    if (AOutcome.Kind != TEchoOutcome::TKind::Answered) {
        status.ByteCount = 0;
        status.SourceAddress = "0.0.0.0";
        status.IcmpType = 0;
        status.Sequence = ASequence;
        status.Ttl = 0;
        status.Kind = TReplyKind::ReplyTimedOut;
        return status;
    }
    const TDecodedReply& reply = AOutcome.Reply;
    status.ByteCount = AOutcome.ByteCount;
    status.SourceAddress = TIdStack::FormatIpv4(reply.Source);
    status.IcmpType = reply.IcmpType;
    status.Sequence = reply.Sequence;
    status.Ttl = reply.Ttl;
    status.Kind = reply.Kind;
    return status;
}

void RaiseFailure(const TEchoOutcome& AOutcome) {
    if (AOutcome.Kind != TEchoOutcome::TKind::Failed) return;
    switch (AOutcome.Failure) {
    case TEchoOutcome::TFailure::UnexpectedType: throw EIdIcmpException("Non-echo type response received");
    case TEchoOutcome::TFailure::PackageSizeTooBig: throw EIdPackageSizeTooBig();
    case TEchoOutcome::TFailure::SocketError:
    case TEchoOutcome::TFailure::None: break;
    }
    throw EIdSocketError(AOutcome.Error, TIdStack::SocketErrorMessage(AOutcome.Error, std::strerror(AOutcome.Error)));
}
