// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The window's side of the echo helper (helper/): starts it on first need,
// speaks its records (HelperRecord.h), and reaps it when the channel closes.
// One per process, used by one exchange at a time, as the program has one
// thread and one echo client.
#include <array>
#include <cstdint>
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
    static THelperChannel& Shared();
    // <folder of this program>/../libexec/quorvane/quorvane-icmp-helper
    static std::string InstalledPath();

    THelperChannel() = default;
    ~THelperChannel();
    THelperChannel(const THelperChannel&) = delete;
    THelperChannel& operator=(const THelperChannel&) = delete;

    // Starts the helper unless it runs; true when it runs with its socket.
    // After a failure it tries again only some seconds later, so that a Ping
    // All without the helper does not start one process per host.
    bool Start();
    THelperState State() const noexcept { return FState; }
    pid_t ProcessId() const noexcept { return FChild; }

    // Has the helper send AMessage (an ICMP echo request) to ADestination
    // with ATtl; gives the identifier it put into the request. Raises
    // EIdPackageSizeTooBig or EIdSocketError as a send of our own would.
    uint16_t SendEcho(const uint8_t ADestination[4], int ATtl, const uint8_t* AMessage, int ALength);
    // The exchange is over: the helper hands back nothing more.
    void EndExchange();
    bool WaitReadable(int AMilliseconds);
    // One answer into ABuffer, cut at ALength: its length, or -1 (errno set).
    int ReceiveAnswer(uint8_t* ABuffer, int ALength);
    // Closes the channel, which ends the helper, and collects it.
    void Stop();

private:
    // Reads one reply record; false when the channel is gone or a read failed
    // (errno set).
    bool ReadReply(THelperReply& AReply);
    bool AwaitReady();
    void Lost(THelperState AState);

    TIdSocketHandle FChannel;
    pid_t FChild = -1;
    THelperState FState = THelperState::NotStarted;
    uint32_t FFailedAt = 0;
    std::array<uint8_t, kHelperMaxReply + 1> FRecord{};
};
