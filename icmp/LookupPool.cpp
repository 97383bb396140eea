// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "LookupPool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "IdException.h"
#include "IdStack.h"

namespace {

constexpr size_t kWorkers = 4;

}  // namespace

struct TLookupPool::TShared {
    std::mutex Lock;
    std::condition_variable Queued;
    std::condition_variable Resolved;
    std::deque<std::pair<uint64_t, std::string>> Queue;
    std::unordered_map<uint64_t, TResult> Results;
    size_t Workers = 0;
    size_t Idle = 0;
    uint64_t NextTicket = 1;
    bool Stopping = false;
};

TLookupPool::TLookupPool() : FShared(std::make_shared<TShared>()) {}

TLookupPool::~TLookupPool() {
    {
        std::lock_guard lock(FShared->Lock);
        FShared->Stopping = true;
        FShared->Queue.clear();
        FShared->Results.clear();
    }
    FShared->Queued.notify_all();
}

TIpAddress TLookupPool::Resolve(const std::string& AHost) {
    TIpAddress address;
    if (TIdStack::ResolveWithoutLookup(AHost, address)) return address;
    const uint64_t ticket = Submit(AHost);
    TResult result;
    {
        std::unique_lock lock(FShared->Lock);
        FShared->Resolved.wait(lock, [&] { return FShared->Results[ticket].Done; });
        result = std::move(FShared->Results[ticket]);
        FShared->Results.erase(ticket);
    }
    if (!result.Found) throw EIdSocketError(result.Error, result.Message);
    return result.Address;
}

uint64_t TLookupPool::Submit(const std::string& AName) {
    std::lock_guard lock(FShared->Lock);
    const uint64_t ticket = FShared->NextTicket++;
    FShared->Queue.emplace_back(ticket, AName);
    FShared->Results[ticket] = TResult{};
    // Threads are started by names waiting, not by a list of addresses.
    if (FShared->Idle < FShared->Queue.size() && FShared->Workers < kWorkers) {
        ++FShared->Workers;
        std::thread(Work, FShared).detach();
    }
    FShared->Queued.notify_one();
    return ticket;
}

TLookupPool::TResult TLookupPool::Poll(uint64_t ATicket) {
    std::lock_guard lock(FShared->Lock);
    const auto found = FShared->Results.find(ATicket);
    return found == FShared->Results.end() ? TResult{} : found->second;
}

void TLookupPool::Forget(uint64_t ATicket) {
    std::lock_guard lock(FShared->Lock);
    FShared->Results.erase(ATicket);
    for (auto it = FShared->Queue.begin(); it != FShared->Queue.end(); ++it) {
        if (it->first != ATicket) continue;
        FShared->Queue.erase(it);
        break;
    }
}

void TLookupPool::Work(const std::shared_ptr<TShared>& AShared) {
    TShared& shared = *AShared;
    for (;;) {
        std::pair<uint64_t, std::string> job;
        {
            std::unique_lock lock(shared.Lock);
            ++shared.Idle;
            shared.Queued.wait(lock, [&] { return shared.Stopping || !shared.Queue.empty(); });
            --shared.Idle;
            if (shared.Stopping) {
                --shared.Workers;
                return;
            }
            job = std::move(shared.Queue.front());
            shared.Queue.pop_front();
        }
        TResult result;
        result.Done = true;
        try {
            result.Address = TIdStack::ResolveHost(job.second);
            result.Found = true;
        } catch (const EIdSocketError& error) {
            result.Error = error.LastError();
            result.Message = error.what();
        }
        {
            std::lock_guard lock(shared.Lock);
            const auto found = shared.Results.find(job.first);
            if (found != shared.Results.end()) found->second = std::move(result);
        }
        shared.Resolved.notify_all();
    }
}
