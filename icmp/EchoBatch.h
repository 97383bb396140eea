// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// One echo request to each host of a list, taken in list order, while the
// requests of the hosts ahead already travel: each leaves in list order with
// its own sequence and its own deadline (its send time plus the limit), and
// every accepted answer waits in the engine's table until its host's turn.
// The outcome of each host is the one a host-by-host run would give; the
// waiting shrinks to about one time-out for the whole list.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>

#include "EchoRunClient.h"
#include "EchoWire.h"

class TEchoBatch {
public:
    // The address of the host at an index as the list holds it now; false
    // past its end. Asked again whenever the run looks ahead, so that hosts
    // added meanwhile are reached.
    using TAddressAt = std::function<bool(size_t AIndex, std::string& AAddress)>;

    // Called while an exchange waits, at least every kWhileWaitingMs, so that
    // what the run has done so far can be shown; it must not start commands.
    using TWhileWaiting = std::function<void()>;
    static constexpr int kWhileWaitingMs = 200;

    TEchoBatch(TEchoRunClient& AClient, TAddressAt AAddressAt, TWhileWaiting AWhileWaiting = nullptr);
    ~TEchoBatch();
    TEchoBatch(const TEchoBatch&) = delete;
    TEchoBatch& operator=(const TEchoBatch&) = delete;

    // The one exchange of host AIndex, whose address is AAddress, with the
    // client's settings: like TIdIcmpClient::EchoExchange, it reports through
    // the reply event before it returns and raises what the exchange raises.
    // When the host at AIndex is not the one a request went to (the list
    // changed), the requests ahead are dropped and sent again from here.
    void Exchange(size_t AIndex, const std::string& AAddress);
    // Reads what has arrived, without waiting: called while the window is
    // busy elsewhere, so that the queues do not fill up.
    void Drain();

private:
    enum class TState { Resolving, Resolved, NotFound, Sent, SendFailed };
    struct THost {
        size_t Index = 0;
        std::string Address;
        TState State = TState::Resolving;
        TIpAddress Target{};
        uint64_t Ticket = 0;         // Resolving: the lookup
        uint16_t Sequence = 0;       // Sent
        std::exception_ptr Failure;  // NotFound, SendFailed: what the exchange raises
    };

    void Add(size_t AIndex, std::string AAddress);
    void Discard(THost& AHost);
    void DiscardAll();
    void PopFront();
    void LookAhead();
    // Sends what may leave now, in list order; true when a request waits
    // only for the pacing.
    bool SendWhatMayLeave();
    void Send(THost& AHost);

    // Waits up to AMilliseconds (-1: without limit) on the engine, calling the
    // waiting hook when it is due.
    void Wait(int AMilliseconds);

    TEchoRunClient& FClient;
    TAddressAt FAddressAt;
    TWhileWaiting FWhileWaiting;
    int64_t FLastWaitingCallNs = 0;
    std::deque<THost> FAhead;  // from the host in turn on, in list order
    size_t FFirstUnsent = 0;   // in FAhead: the first host whose request has not left
    size_t FNextIndex = 0;     // the next index to look at
};
