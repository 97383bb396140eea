// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// An echo responder in user space, in a thread of its own: it answers every
// echo request that reaches loopback with the echo reply a host would send,
// ADelayUs after the request came in. With the kernel's own answers turned off
// (icmp_echo_ignore_all), the answer then comes later, as on a real network,
// and is not yet queued when the requester first looks for it. (Answered at
// once, it is: the scheduler lets the woken responder run before the
// requester returns from its send.)
#include <atomic>
#include <thread>

class TUserSpaceResponder {
public:
    explicit TUserSpaceResponder(int ADelayUs);
    ~TUserSpaceResponder();
    TUserSpaceResponder(const TUserSpaceResponder&) = delete;
    TUserSpaceResponder& operator=(const TUserSpaceResponder&) = delete;

    // False when its raw socket or its thread could not be had.
    bool Running() const { return FThread.joinable(); }
    long Answered() const { return FAnswered; }

private:
    void Run();

    int FDelayUs;
    int FSocket = -1;
    int FStopPipe[2] = {-1, -1};
    std::atomic<long> FAnswered{0};
    std::thread FThread;
};
