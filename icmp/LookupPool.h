// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Host names resolved ahead, off the calling thread, by a few worker threads
// that each call the system's resolver (getaddrinfo) in turn. Addresses that
// need no lookup never come here.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "EchoWire.h"

class TLookupPool {
public:
    struct TResult {
        bool Done = false;
        bool Found = false;
        TIpv4Address Address{};
        int Error = 0;        // the lookup's code, when not found
        std::string Message;  // the text its exception carries
    };

    TLookupPool() = default;
    ~TLookupPool();
    TLookupPool(const TLookupPool&) = delete;
    TLookupPool& operator=(const TLookupPool&) = delete;

    // Queues a lookup of AName; its ticket.
    uint64_t Submit(const std::string& AName);
    // Done is false while the lookup runs.
    TResult Poll(uint64_t ATicket);
    // Waits up to AMilliseconds for the lookup to end.
    TResult WaitFor(uint64_t ATicket, int AMilliseconds);
    // The ticket's result is no longer wanted.
    void Forget(uint64_t ATicket);

private:
    static constexpr size_t kWorkers = 4;
    void Work();

    std::mutex FLock;
    std::condition_variable FQueued;
    std::condition_variable FResolved;
    std::deque<std::pair<uint64_t, std::string>> FQueue;
    std::unordered_map<uint64_t, TResult> FResults;
    std::vector<std::thread> FWorkers;
    uint64_t FNextTicket = 1;
    bool FStopping = false;
};
