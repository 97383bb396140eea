// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoBatch.h"

#include <algorithm>
#include <array>

#include "EchoEngine.h"
#include "EchoSecret.h"
#include "IcmpPacket.h"
#include "IdClock.h"
#include "IdException.h"
#include "IdStack.h"

namespace {

// How long one wait lasts while a name ahead is being looked up, so that the
// run sends it soon after the lookup ends.
constexpr int kLookupPollMs = 5;

}  // namespace

TEchoBatch::TEchoBatch(TEchoRunClient& AClient, TAddressAt AAddressAt, TWhileWaiting AWhileWaiting)
    : FClient(AClient),
      FAddressAt(std::move(AAddressAt)),
      FWhileWaiting(std::move(AWhileWaiting)),
      FLastWaitingCallNs(AClient.EchoEngine().Now()) {}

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
    TEchoEngine& engine = FClient.EchoEngine();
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
            outcome = engine.Outcome(host.Sequence);
            if (outcome.Kind != TEchoOutcome::TKind::Pending) break;
            wait = engine.MsUntilDue(host.Sequence);
        }
        // Only a name at the head of what has not left can hold the sending up.
        if (FFirstUnsent < FAhead.size() && FAhead[FFirstUnsent].State == TState::Resolving)
            wait = wait < 0 ? kLookupPollMs : std::min(wait, kLookupPollMs);
        if (paced) wait = wait < 0 ? 1 : std::min(wait, 1);
        Wait(wait);
    }
    const uint16_t sequence = FAhead.front().Sequence;
    PopFront();
    engine.Release(sequence);
    RaiseFailure(outcome);
    FClient.ReportReply(ReplyStatusOf(outcome, sequence));
}

void TEchoBatch::Drain() { FClient.EchoEngine().Drain(); }

void TEchoBatch::Wait(int AMilliseconds) {
    TEchoEngine& engine = FClient.EchoEngine();
    if (FWhileWaiting) {
        constexpr int64_t kEveryNs = int64_t{kWhileWaitingMs} * 1'000'000;
        int64_t since = engine.Now() - FLastWaitingCallNs;
        if (since >= kEveryNs) {
            FWhileWaiting();
            FLastWaitingCallNs = engine.Now();
            since = 0;
        }
        const int left = static_cast<int>((kEveryNs - since + 999'999) / 1'000'000);
        AMilliseconds = AMilliseconds < 0 ? left : std::min(AMilliseconds, left);
    }
    engine.Wait(AMilliseconds);
}

void TEchoBatch::Add(size_t AIndex, std::string AAddress) {
    THost host;
    host.Index = AIndex;
    host.Address = std::move(AAddress);
    if (TIdStack::ResolveWithoutLookup(host.Address, host.Target)) {
        host.State = TState::Resolved;
    } else {
        host.State = TState::Resolving;
        host.Ticket = FClient.EchoEngine().Lookups().Submit(host.Address);
    }
    FAhead.push_back(std::move(host));
    FNextIndex = AIndex + 1;
}

void TEchoBatch::LookAhead() {
    std::string address;
    while (FAhead.size() < TEchoEngine::kRunShare && FAddressAt(FNextIndex, address)) Add(FNextIndex, address);
}

bool TEchoBatch::SendWhatMayLeave() {
    TEchoEngine& engine = FClient.EchoEngine();
    TSendPacer& pacer = engine.Pacer();
    pacer.Refill(engine.Now(), engine.AnswersFiled());
    // Hosts leave in list order, so those before FFirstUnsent are done with
    // and are not looked at again.
    for (; FFirstUnsent < FAhead.size(); ++FFirstUnsent) {
        THost& host = FAhead[FFirstUnsent];
        if (host.State == TState::Resolving) {
            const TLookupPool::TResult result = engine.Lookups().Poll(host.Ticket);
            // Requests leave in list order: a name still being looked up
            // holds back the hosts behind it, not the answers already out.
            if (!result.Done) return false;
            engine.Lookups().Forget(host.Ticket);
            if (result.Found) {
                host.Target = result.Address;
                host.State = TState::Resolved;
            } else {
                host.State = TState::NotFound;
                host.Failure = std::make_exception_ptr(EIdSocketError(result.Error, result.Message));
            }
        }
        if (host.State == TState::NotFound) continue;
        if (!engine.HasRoom()) return false;
        if (!pacer.TryTake()) return true;
        Send(host);
    }
    return false;
}

void TEchoBatch::Send(THost& AHost) {
    TEchoEngine& engine = FClient.EchoEngine();
    const uint16_t sequence = engine.NextFreeSequence();
    std::array<uint8_t, EchoWire::kEchoRequestLength> request;
    try {
        BuildEchoRequest(request, engine.Identifier(), sequence, TickMs(), DrawEchoSecret(), "");
        FClient.CheckCanSend();
        engine.Send(AHost.Target, request, FClient.ExchangeLimitMs(), FClient.ExchangeTtl());
    } catch (...) {
        // As a failed exchange: the number is not used up.
        AHost.State = TState::SendFailed;
        AHost.Failure = std::current_exception();
        return;
    }
    engine.SequenceUsed(sequence);
    AHost.Sequence = sequence;
    AHost.State = TState::Sent;
}

void TEchoBatch::Discard(THost& AHost) {
    TEchoEngine& engine = FClient.EchoEngine();
    if (AHost.State == TState::Resolving) engine.Lookups().Forget(AHost.Ticket);
    if (AHost.State == TState::Sent) engine.Release(AHost.Sequence);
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
