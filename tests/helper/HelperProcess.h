// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: the installed echo helper, started the way the window starts
// it but driven with any bytes, as an attacker on the same machine could.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

using TBytes = std::vector<uint8_t>;

class THelperProcess {
public:
    THelperProcess();   // starts the helper; Failure() says when it could not
    ~THelperProcess();  // closes the channel and collects the helper
    THelperProcess(const THelperProcess&) = delete;
    THelperProcess& operator=(const THelperProcess&) = delete;

    const std::string& Failure() const { return FFailure; }
    pid_t Pid() const { return FPid; }
    bool Alive() const;

    bool Send(const TBytes& ARecord);
    // The next record within AMilliseconds; empty when none came. Counts
    // every record that carried ancillary data (a descriptor, credentials).
    TBytes Read(int AMilliseconds);
    int RecordsWithAncillaryData() const { return FAncillary; }

private:
    int FChannel = -1;
    pid_t FPid = -1;
    int FAncillary = 0;
    std::string FFailure;
};

// The helper of the installed tree this test program was copied into.
std::string InstalledHelper();
// Packets sent on loopback so far in this network namespace (/proc/net/dev).
uint64_t LoopbackPacketsSent();
// An ICMP echo request of ALength bytes (at least 8) with a valid checksum.
TBytes EchoRequest(uint16_t AIdentifier, uint16_t ASequence, size_t ALength = 52);
// The Echo order for AMessage to ADestination ("a.b.c.d") with ATtl.
TBytes EchoOrder(const std::string& ADestination, uint32_t ATtl, const TBytes& AMessage);
