// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <errno.h>  // program_invocation_short_name
#include <limits>
#include <optional>
#include <thread>

#include "IdException.h"
#include "IdStack.h"
#include "LinkLocalZone.h"

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
// Events read in one drain at most, so that a flood cannot keep the caller
// there: what is left is read at the next one.
constexpr size_t kEventsPerDrain = 4 * TEchoEngine::kMaxInFlight;

[[noreturn]] void RaiseSocketError(int ACode) {
    throw EIdSocketError(ACode, TIdStack::SocketErrorMessage(ACode, std::strerror(ACode)));
}

// The zone a link-local target given without one goes out of: the one
// interface that can carry it. Otherwise the request fails, and the reason
// goes where a desktop program's diagnostics go.
void ChooseZone(TIpAddress& ATarget) {
    if (!ATarget.IsLinkLocal() || ATarget.Scope != 0) return;
    std::string reason;
    ATarget.Scope = SoleLinkLocalInterface(reason);
    if (ATarget.Scope != 0) return;
    // Under the program's own name: the window and quorvane-ping both send.
    const std::string address = TIdStack::FormatAddress(ATarget);
    std::fprintf(stderr, "%s: %s has no zone and %s; give one, as in %s%%eth0\n", program_invocation_short_name,
                 address.c_str(), reason.c_str(), address.c_str());
    RaiseSocketError(EHOSTUNREACH);
}

}  // namespace

TEchoEngine::TEchoEngine(TEchoTransportSource& ASource, TClock AClock)
    : FSource(ASource), FClock(AClock), FPacer(AClock()) {}

TEchoEngine::~TEchoEngine() = default;

uint16_t TEchoEngine::Identifier() const { return static_cast<uint16_t>(OwnProcessId() & 0xFFFF); }

uint16_t TEchoEngine::NextFreeSequence() {
    // The table holds fewer than 65536 numbers, so a free one is found.
    while (Holds(FSequenceCounter)) ++FSequenceCounter;
    return FSequenceCounter;
}

void TEchoEngine::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs, int ATtl) {
    if (ARequest.size() < EchoWire::kIcmpHeader) RaiseSocketError(EINVAL);
    const uint16_t sequence = EchoWire::Load16(ARequest, EchoWire::kSequenceAt);
    if (Holds(sequence)) RaiseSocketError(EEXIST);
    if (!HasRoom()) RaiseSocketError(ENOBUFS);
    TIpAddress target = ATarget;
    std::array<uint8_t, EchoWire::kReceiveAreaSize> icmpv6;
    if (target.IsIpv6()) {
        ChooseZone(target);
        if (ARequest.size() > icmpv6.size()) throw EIdPackageSizeTooBig();
        std::copy(ARequest.begin(), ARequest.end(), icmpv6.begin());
        ARequest = std::span<const uint8_t>(icmpv6.data(), ARequest.size());
        MakeIcmpv6Request(std::span<uint8_t>(icmpv6.data(), ARequest.size()));
    }
    TRequest request;
    // A transport found lost before it sent anything (the helper it used has
    // ended) fails what it carried; the request goes over a new one.
    for (int attempt = 1;; ++attempt) {
        if (!FTransport) FTransport = FSource.Open(EchoWire::Load16(ARequest, EchoWire::kIdentifierAt), target.Family);
        try {
            FTransport->SetTtl(ATtl);
            request.Outcome.SentNs = FClock();
            FWireIdentifier = FTransport->Send(target, ARequest, ALimitMs == kNoLimit ? -1 : ALimitMs);
            break;
        } catch (...) {
            const bool lost = FTransport->Lost();
            if (lost) FailAll(ECONNRESET);
            CloseWhenIdle();
            if (!lost || attempt == 2) throw;
        }
    }
    request.Sent = DescribeSent(ARequest, target, FWireIdentifier);
    request.Serial = FNextSerial++;
    request.Owed = FTransport->SettlesEachRequest();
    if (ALimitMs == kNoLimit)
        request.DeadlineNs = kNever;
    else
        request.DeadlineNs = request.Outcome.SentNs + static_cast<int64_t>(std::max(ALimitMs, 0)) * kNsPerMs;
    const int64_t due = DueNs(request);
    if (due != kNever) FDue.push({due, request.Serial, sequence});
    FTable[sequence] = request;
    ++FPending;
}

int64_t TEchoEngine::DueNs(const TRequest& ARequest) const {
    if (ARequest.DeadlineNs == kNever) return kNever;
    // The helper says when a request timed out; only a helper that stays
    // silent well past the deadline is given up on.
    return ARequest.Owed ? ARequest.DeadlineNs + kSettleGraceNs : ARequest.DeadlineNs;
}

void TEchoEngine::Drain() {
    if (FTransport) {
        TEchoEvent event;
        try {
            size_t read = 0;
            for (; read < kEventsPerDrain; ++read) {
                if (!FTransport->Receive(event)) {
                    FReadToNs = FClock();
                    break;
                }
                File(event, FClock());
                // With nothing left to wait for, what else is queued can wait
                // for the next drain (or go with the transport).
                if (!FTransport || FPending == 0) break;
            }
        } catch (const EIdSocketError& lost) {
            FailAll(lost.LastError());
        }
    } else {
        FReadToNs = FClock();
    }
    ExpireDue(FClock());
}

void TEchoEngine::Wait(int AMilliseconds) {
    if (FTransport)
        FTransport->Wait(AMilliseconds);
    else if (AMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
    Drain();
}

void TEchoEngine::File(const TEchoEvent& AEvent, int64_t ANowNs) {
    std::optional<uint16_t> sequence;
    if (AEvent.HasSequence || AEvent.Kind != TEchoEvent::TKind::Datagram)
        sequence = AEvent.Sequence;
    else
        sequence = SequenceAbout(AEvent.Datagram, AEvent.Identifier.value_or(FWireIdentifier));
    if (!sequence) return;
    const auto found = FTable.find(*sequence);
    if (found == FTable.end()) return;
    TRequest& request = found->second;
    const int64_t arrival = AEvent.ArrivalNs != 0 ? std::min(AEvent.ArrivalNs, ANowNs) : ANowNs;
    const bool settling = request.Owed && (AEvent.HasSequence || AEvent.Kind != TEchoEvent::TKind::Datagram);
    // One outcome per request: what comes after it is not looked at.
    if (request.Outcome.Kind == TEchoOutcome::TKind::Pending) {
        Judge(request, AEvent, arrival);
        if (request.Outcome.Kind != TEchoOutcome::TKind::Pending) --FPending;
    }
    if (settling) Settle(*sequence, request);
}

void TEchoEngine::Judge(TRequest& ARequest, const TEchoEvent& AEvent, int64_t AArrivalNs) {
    TEchoOutcome& outcome = ARequest.Outcome;
    auto timedOut = [&] {
        outcome.Kind = TEchoOutcome::TKind::TimedOut;
        outcome.EndNs = std::max(ARequest.DeadlineNs == kNever ? AArrivalNs : ARequest.DeadlineNs, outcome.SentNs);
    };
    auto failed = [&](TEchoOutcome::TFailure AFailure, int AError) {
        outcome.Kind = TEchoOutcome::TKind::Failed;
        outcome.Failure = AFailure;
        outcome.Error = AError;
        outcome.EndNs = AArrivalNs;
    };
    switch (AEvent.Kind) {
    case TEchoEvent::TKind::TimedOut: return timedOut();
    case TEchoEvent::TKind::Failed:
        return failed(
            AEvent.Error == EMSGSIZE ? TEchoOutcome::TFailure::PackageSizeTooBig : TEchoOutcome::TFailure::SocketError,
            AEvent.Error);
    case TEchoEvent::TKind::Refused: return failed(TEchoOutcome::TFailure::Refused, EACCES);
    case TEchoEvent::TKind::Datagram: break;
    }
    // What arrived after the deadline came too late: the wait was over. A
    // socket's late datagram is simply not the answer; the helper's settles
    // the request, and nothing else will come for it.
    if (AArrivalNs > ARequest.DeadlineNs) {
        if (AEvent.HasSequence) timedOut();
        return;
    }
    const TDecodedReply reply = DecodeDatagram(AEvent.Datagram, ARequest.Sent);
    if (reply.Verdict == TDecodeVerdict::Skip) {
        // The helper hands over only what it judged an answer; a datagram
        // this side does not accept leaves the request unanswered.
        if (AEvent.HasSequence) timedOut();
        return;
    }
    if (reply.Verdict == TDecodeVerdict::UnexpectedType) return failed(TEchoOutcome::TFailure::UnexpectedType, 0);
    outcome.Kind = TEchoOutcome::TKind::Answered;
    outcome.Reply = reply;
    // Only the transport knows the zone a link-local answer came from.
    if (reply.Source.IsLinkLocal()) outcome.Reply.Source.Scope = AEvent.Scope;
    outcome.ByteCount = static_cast<int32_t>(AEvent.Datagram.size());
    outcome.EndNs = std::max(AArrivalNs, outcome.SentNs);
    ++FAnswersFiled;
}

void TEchoEngine::Settle(uint16_t ASequence, TRequest& ARequest) {
    ARequest.Owed = false;
    if (!ARequest.Released) return;
    FTable.erase(ASequence);
    CloseWhenIdle();
}

void TEchoEngine::ExpireDue(int64_t ANowNs) {
    while (!FDue.empty() && FDue.top().AtNs <= ANowNs) {
        const TDue due = FDue.top();
        const auto found = FTable.find(due.Sequence);
        if (found == FTable.end() || found->second.Serial != due.Serial ||
            found->second.Outcome.Kind != TEchoOutcome::TKind::Pending) {
            FDue.pop();
            continue;
        }
        TRequest& request = found->second;
        if (request.Owed) {
            // The helper let its grace pass without a word: it is stuck, and
            // nothing it carries will be answered.
            FSource.Abandon();
            FailAll(ETIMEDOUT);
            continue;
        }
        // An answer that came in time lies in the socket's queue until a
        // drain reads the queue to its end; under a flood that may not
        // happen, and the deadline is judged a little later anyway.
        if (FReadToNs < request.DeadlineNs && ANowNs - request.DeadlineNs < kFloodGraceNs) break;
        FDue.pop();
        request.Outcome.Kind = TEchoOutcome::TKind::TimedOut;
        request.Outcome.EndNs = request.DeadlineNs;
        --FPending;
        if (request.Released) {
            FTable.erase(found);
            CloseWhenIdle();
        }
    }
    // Answered requests leave their entries behind; rebuilt when they pile up.
    if (FDue.size() > 4 * FTable.size() + kMaxInFlight) {
        decltype(FDue) kept;
        for (const auto& [sequence, request] : FTable)
            if (request.Outcome.Kind == TEchoOutcome::TKind::Pending && DueNs(request) != kNever)
                kept.push({DueNs(request), request.Serial, sequence});
        FDue.swap(kept);
    }
}

void TEchoEngine::FailAll(int AError) {
    const int64_t now = FClock();
    for (auto it = FTable.begin(); it != FTable.end();) {
        TRequest& request = it->second;
        if (request.Outcome.Kind == TEchoOutcome::TKind::Pending) {
            --FPending;
            request.Outcome.Kind = TEchoOutcome::TKind::Failed;
            request.Outcome.Failure = TEchoOutcome::TFailure::SocketError;
            request.Outcome.Error = AError;
            request.Outcome.EndNs = now;
        }
        request.Owed = false;
        it = request.Released ? FTable.erase(it) : std::next(it);
    }
    FTransport.reset();
}

TEchoOutcome TEchoEngine::Outcome(uint16_t ASequence) const {
    const auto found = FTable.find(ASequence);
    return found == FTable.end() ? TEchoOutcome{} : found->second.Outcome;
}

int TEchoEngine::MsUntilDue(uint16_t ASequence) const {
    const auto found = FTable.find(ASequence);
    if (found == FTable.end() || found->second.Outcome.Kind != TEchoOutcome::TKind::Pending) return 0;
    const int64_t due = DueNs(found->second);
    if (due == kNever) return -1;
    const int64_t left = due - FClock();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<int64_t>((left + kNsPerMs - 1) / kNsPerMs, std::numeric_limits<int>::max()));
}

void TEchoEngine::Release(uint16_t ASequence) {
    const auto found = FTable.find(ASequence);
    if (found == FTable.end()) return;
    if (found->second.Owed) {
        found->second.Released = true;
    } else {
        if (found->second.Outcome.Kind == TEchoOutcome::TKind::Pending) --FPending;
        FTable.erase(found);
    }
    CloseWhenIdle();
}

void TEchoEngine::CloseWhenIdle() {
    if (FTable.empty()) FTransport.reset();
}

TReplyStatus ReplyStatusOf(const TEchoOutcome& AOutcome, uint16_t ASequence) {
    TReplyStatus status;
    status.RoundTripNs = std::max<int64_t>(AOutcome.EndNs - AOutcome.SentNs, 0);
    const int64_t elapsed = status.RoundTripNs / kNsPerMs;
    status.RoundTripMs = static_cast<uint32_t>(std::min<int64_t>(elapsed, std::numeric_limits<uint32_t>::max()));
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
    status.SourceAddress = TIdStack::FormatAddress(reply.Source);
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
    case TEchoOutcome::TFailure::Refused:
    case TEchoOutcome::TFailure::None: break;
    }
    RaiseSocketError(AOutcome.Error);
}
