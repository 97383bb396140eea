// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The window's side of the echo helper (helper/): starts it, owns the child
// process and the channel to it, and reaps it when the channel closes. An
// ordinary object: whatever picks the helper as the way to send owns one and
// hands it to the transport (HelperTransport.h), which speaks the records.
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

#include "HelperRecord.h"
#include "IdSocketHandle.h"

enum class THelperState {
    NotStarted,
    Running,       // it holds its raw ICMP socket
    Missing,       // no helper program where it is installed
    NoCapability,  // it runs but may not open a raw ICMP socket
    Failed,        // it could not be started or did not answer
};

class THelperChannel {
public:
    // <folder of this program>/../libexec/quorvane/quorvane-icmp-helper
    static std::string InstalledPath();
    // What the installed file promises, without starting it: Missing when
    // there is no file, NoCapability when its file capability does not
    // permit cap_net_raw, Failed when it cannot be looked at, and NotStarted
    // when it looks usable.
    static THelperState Installed();

    THelperChannel() = default;
    ~THelperChannel();
    THelperChannel(const THelperChannel&) = delete;
    THelperChannel& operator=(const THelperChannel&) = delete;

    // Starts the helper unless it runs (as far as this side has seen); true
    // when it runs with its socket.
    // After a failure it tries again only some seconds later, so that a Ping
    // All without the helper does not start one process per host.
    bool Start();
    THelperState State() const noexcept { return FState; }
    pid_t ProcessId() const noexcept { return FChild; }
    // Counts the helpers started: a reader that sent orders to one helper
    // knows by it that this one owes it nothing.
    uint64_t Generation() const noexcept { return FGeneration; }
    // The identifier the running helper puts into every request, least
    // significant byte first as requests store it.
    uint16_t Identifier() const noexcept { return FIdentifier; }
    // The channel's descriptor; -1 when the helper does not run.
    int Handle() const noexcept { return FChannel.Handle(); }

    // Sends one Echo or Echo6 order, for the request with ASequence, without waiting:
    // 0, or the errno (EAGAIN when the channel is full because the helper
    // takes no more orders for now). Once sent, the helper owes one reply
    // about that sequence.
    int TrySend(std::span<const uint8_t> ARecord, uint16_t ASequence);
    // Replies the running helper still owes.
    size_t Owed() const noexcept { return FOwedCount; }
    // Waits up to AMilliseconds for AEvents (POLLIN, POLLOUT) on the channel:
    // poll's events, 0 when none came.
    short Wait(int AMilliseconds, short AEvents);

    enum class TReceived { Reply, Empty, Lost };
    // One reply, without waiting. Lost: the helper ended, or sent what is no
    // reply to an order it owes one for; AError says ECONNRESET, EPROTO or the receive's errno, and the
    // channel is closed so that the next Start starts a new helper at once.
    // AReply's datagram lies in this object until the next call.
    TReceived TryReceive(THelperReply& AReply, int& AError);
    // Closes the channel and collects the helper, which ends with it; the
    // next Start starts a new one at once.
    void Stop();
    // Stop for a helper that no longer takes orders: it is killed first, so
    // that collecting it cannot hang.
    void Kill();

private:
    bool AwaitReady();
    // Stops, and keeps AState until the next Start (which waits some seconds
    // after a failure before it tries again).
    void Lost(THelperState AState);

    TIdSocketHandle FChannel;
    pid_t FChild = -1;
    THelperState FState = THelperState::NotStarted;
    uint16_t FIdentifier = 0;
    uint32_t FFailedAt = 0;
    uint64_t FGeneration = 0;
    // The sequences of the orders the running helper has not replied about:
    // a reply about any other is a broken channel. They go with the helper.
    std::bitset<65536> FOwed;
    size_t FOwedCount = 0;
    std::array<uint8_t, kHelperMaxReply + 1> FRecord{};
};
