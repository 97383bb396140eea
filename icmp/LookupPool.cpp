// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "LookupPool.h"

#include <chrono>

#include "IdException.h"
#include "IdStack.h"

TLookupPool::~TLookupPool() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FQueue.clear();
    }
    FQueued.notify_all();
    // A lookup under way ends by the resolver's own time-out.
    for (auto& worker : FWorkers) worker.join();
}

uint64_t TLookupPool::Submit(const std::string& AName) {
    std::lock_guard lock(FLock);
    // Threads are started by the first name, not by a list of addresses.
    if (FWorkers.size() < kWorkers && FWorkers.size() <= FQueue.size()) FWorkers.emplace_back([this] { Work(); });
    const uint64_t ticket = FNextTicket++;
    FQueue.emplace_back(ticket, AName);
    FResults[ticket] = TResult{};
    FQueued.notify_one();
    return ticket;
}

TLookupPool::TResult TLookupPool::Poll(uint64_t ATicket) {
    std::lock_guard lock(FLock);
    const auto found = FResults.find(ATicket);
    return found == FResults.end() ? TResult{} : found->second;
}

TLookupPool::TResult TLookupPool::WaitFor(uint64_t ATicket, int AMilliseconds) {
    std::unique_lock lock(FLock);
    FResolved.wait_for(lock, std::chrono::milliseconds(AMilliseconds), [&] {
        const auto found = FResults.find(ATicket);
        return found == FResults.end() || found->second.Done;
    });
    const auto found = FResults.find(ATicket);
    return found == FResults.end() ? TResult{} : found->second;
}

void TLookupPool::Forget(uint64_t ATicket) {
    std::lock_guard lock(FLock);
    FResults.erase(ATicket);
    for (auto it = FQueue.begin(); it != FQueue.end(); ++it) {
        if (it->first != ATicket) continue;
        FQueue.erase(it);
        break;
    }
}

void TLookupPool::Work() {
    for (;;) {
        std::pair<uint64_t, std::string> job;
        {
            std::unique_lock lock(FLock);
            FQueued.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FStopping) return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
        }
        TResult result;
        result.Done = true;
        try {
            TIdStack::ResolveAddressBytes(job.second, result.Address.data());
            result.Found = true;
        } catch (const EIdSocketError& error) {
            result.Error = error.LastError();
            result.Message = error.what();
        }
        {
            std::lock_guard lock(FLock);
            const auto found = FResults.find(job.first);
            if (found != FResults.end()) found->second = result;
        }
        FResolved.notify_all();
    }
}
