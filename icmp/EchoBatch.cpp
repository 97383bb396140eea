// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoBatch.h"

#include <algorithm>
#include <array>
#include <thread>

#include "EchoEngine.h"
#include "EchoSecret.h"
#include "IcmpPacket.h"
#include "IdClock.h"
#include "IdException.h"
#include "IdIcmpClient.h"
#include "IdStack.h"

namespace {

// How long one wait lasts while a name ahead is being looked up, so that the
// run sends it soon after the lookup ends.
constexpr int kLookupPollMs = 5;

}  // namespace

TEchoBatch::TEchoBatch(TIdIcmpClient& AClient, TAddressAt AAddressAt)
    : FClient(AClient),
      FAddressAt(std::move(AAddressAt)),
      FRefilledAt(TickMs()),
      FAnswersSeen(AClient.RawSocket.AnswersFiled()) {}

TEchoBatch::~TEchoBatch() { DiscardAll(); }

void TEchoBatch::Exchange(size_t AIndex, const std::string& AAddress) {
    while (!FAhead.empty() && FAhead.front().Index < AIndex) {
        Discard(FAhead.front());
        PopFront();
    }
    if (FAhead.empty() || FAhead.front().Index != AIndex || FAhead.front().Address != AAddress) {
        // The list changed under the run (or the run starts): what went out
        // ahead went to other hosts' rows. Begin again from this host.
        DiscardAll();
        FNextIndex = AIndex;
        Add(AIndex, AAddress);
    }
    TEchoEngine& engine = FClient.RawSocket;
    TEchoOutcome outcome;
    for (;;) {
        LookAhead();
        const bool paced = SendWhatMayLeave();
        THost& host = FAhead.front();
        if (host.State == TState::NotFound || host.State == TState::SendFailed) {
            const std::exception_ptr failure = host.Failure;
            PopFront();
            std::rethrow_exception(failure);
        }
        int wait = kLookupPollMs;
        if (host.State == TState::Sent) {
            engine.Drain();
            outcome = engine.Outcome(host.Sequence);
            if (outcome.Kind != TEchoOutcome::TKind::Pending) break;
            wait = engine.MsUntilDue(host.Sequence);
        }
        // Only a name at the head of what has not left can hold the sending up.
        if (FFirstUnsent < FAhead.size() && FAhead[FFirstUnsent].State == TState::Resolving)
            wait = std::min(wait, kLookupPollMs);
        if (paced) wait = std::min(wait, 1);
        if (engine.IsOpen())
            engine.WaitAndDrain(wait);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    const uint16_t sequence = FAhead.front().Sequence;
    PopFront();
    engine.Release(sequence);
    RaiseFailure(outcome);
    FClient.FireReply(ReplyStatusOf(outcome, sequence));
}

void TEchoBatch::Drain() {
    try {
        FClient.RawSocket.Drain();
    } catch (const EIdException&) {
        // A failed receive is raised to the exchange that waits next.
    }
}

void TEchoBatch::Add(size_t AIndex, std::string AAddress) {
    THost host;
    host.Index = AIndex;
    host.Address = std::move(AAddress);
    Resolve(host);
    FAhead.push_back(std::move(host));
    FNextIndex = AIndex + 1;
}

void TEchoBatch::Resolve(THost& AHost) {
    if (TIdStack::ResolveWithoutLookup(AHost.Address, AHost.Target.data())) {
        AHost.State = TState::Resolved;
        return;
    }
    AHost.State = TState::Resolving;
    AHost.Ticket = FClient.Lookups().Submit(AHost.Address);
}

void TEchoBatch::LookAhead() {
    std::string address;
    while (FAhead.size() < kMaxAhead && FClient.RawSocket.InFlightCount() < TEchoEngine::kMaxInFlight &&
           FAddressAt(FNextIndex, address))
        Add(FNextIndex, address);
}

bool TEchoBatch::SendWhatMayLeave() {
    Refill();
    // Hosts leave in list order, so those before FFirstUnsent are done with
    // and are not looked at again.
    for (; FFirstUnsent < FAhead.size(); ++FFirstUnsent) {
        THost& host = FAhead[FFirstUnsent];
        if (host.State == TState::Resolving) {
            const TLookupPool::TResult result = FClient.Lookups().Poll(host.Ticket);
            // Requests leave in list order: a name still being looked up
            // holds back the hosts behind it, not the answers already out.
            if (!result.Done) return false;
            FClient.Lookups().Forget(host.Ticket);
            if (result.Found) {
                host.Target = result.Address;
                host.State = TState::Resolved;
            } else {
                host.State = TState::NotFound;
                host.Failure = std::make_exception_ptr(EIdSocketError(result.Error, result.Message));
            }
        }
        if (host.State == TState::NotFound) continue;
        if (FTokens < 1) return true;
        if (FClient.RawSocket.InFlightCount() >= TEchoEngine::kMaxInFlight) return false;
        Send(host);
    }
    return false;
}

void TEchoBatch::Send(THost& AHost) {
    const uint16_t sequence = FClient.NextFreeSequence();
    const auto identifier = static_cast<uint16_t>(OwnProcessId() & 0xFFFF);
    std::array<uint8_t, EchoWire::kEchoRequestLength> request;
    try {
        BuildEchoRequest(request, identifier, sequence, TickMs(), DrawEchoSecret(), "");
        FClient.RawSocket.Send(AHost.Target, request, identifier, FClient.ReceiveTimeout, FClient.Ttl());
    } catch (...) {
        // As a failed exchange: the number is not used up.
        AHost.State = TState::SendFailed;
        AHost.Failure = std::current_exception();
        return;
    }
    FClient.SequenceUsed(sequence);
    AHost.Sequence = sequence;
    AHost.State = TState::Sent;
    FTokens -= 1;
}

void TEchoBatch::Refill() {
    const uint32_t now = TickMs();
    const uint64_t answers = FClient.RawSocket.AnswersFiled();
    FTokens += static_cast<double>(ElapsedMs(FRefilledAt, now)) * kPerSecond / 1000.0 +
               static_cast<double>(answers - FAnswersSeen);
    FTokens = std::min(FTokens, kBurst);
    FRefilledAt = now;
    FAnswersSeen = answers;
}

void TEchoBatch::Discard(THost& AHost) {
    if (AHost.State == TState::Resolving) FClient.Lookups().Forget(AHost.Ticket);
    if (AHost.State == TState::Sent) FClient.RawSocket.Release(AHost.Sequence);
}

void TEchoBatch::DiscardAll() {
    for (THost& host : FAhead) Discard(host);
    FAhead.clear();
    FFirstUnsent = 0;
}

void TEchoBatch::PopFront() {
    FAhead.pop_front();
    if (FFirstUnsent > 0) --FFirstUnsent;
}
