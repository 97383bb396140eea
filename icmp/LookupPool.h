// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Every name an echo request needs looked up, for a single exchange as for a
// run that looks ahead: a few worker threads that each call the system's
// resolver (getaddrinfo) in turn. Addresses that need no lookup never reach
// a worker. A lookup cannot be cancelled: the pool's end does not wait for
// one under way; its worker ends when the resolver returns, or with the
// process.
#include <cstdint>
#include <memory>
#include <string>

#include "EchoWire.h"

class TLookupPool {
public:
    struct TResult {
        bool Done = false;
        bool Found = false;
        TIpAddress Address{};
        int Error = 0;        // the lookup's code, when not found
        std::string Message;  // the text its exception carries
    };

    TLookupPool();
    ~TLookupPool();
    TLookupPool(const TLookupPool&) = delete;
    TLookupPool& operator=(const TLookupPool&) = delete;

    // The address of AHost (TIdStack::ResolveHost), looked up when it is no literal: waits as long as
    // the lookup takes. Raises EIdSocketError when the name is not found.
    TIpAddress Resolve(const std::string& AHost);

    // Queues a lookup of AName; its ticket.
    uint64_t Submit(const std::string& AName);
    // Done is false while the lookup runs.
    TResult Poll(uint64_t ATicket);
    // The ticket's result is no longer wanted.
    void Forget(uint64_t ATicket);

private:
    struct TShared;
    static void Work(const std::shared_ptr<TShared>& AShared);

    // Held by the workers too (each thread keeps its own copy for as long as
    // it runs), so that one still in the resolver when the pool ends has
    // something to return to.
    std::shared_ptr<TShared> FShared;
};
