// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: the installed echo helper, started the way the window starts
// it but driven with any bytes, as an attacker on the same machine could.
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "HelperRecord.h"

using TBytes = std::vector<uint8_t>;
using TClock = std::chrono::steady_clock;

// One reply record as read, its datagram copied out.
struct TReplyRecord {
    bool Came = false;  // false: none within the limit
    THelperReply Reply;
    TBytes Datagram;
    TClock::time_point At;
};

class THelperProcess {
public:
    THelperProcess();   // starts the helper; Failure() says when it could not
    ~THelperProcess();  // closes the channel and collects the helper
    THelperProcess(const THelperProcess&) = delete;
    THelperProcess& operator=(const THelperProcess&) = delete;

    const std::string& Failure() const { return FFailure; }
    pid_t Pid() const { return FPid; }
    bool Alive() const;

    int Channel() const { return FChannel; }

    bool Send(const TBytes& ARecord);
    // Sends without waiting: 0, or the errno (EAGAIN while the channel is full).
    int TrySend(const TBytes& ARecord);
    // The next record within AMilliseconds; empty when none came. Counts
    // every record that carried ancillary data (a descriptor, credentials).
    TBytes Read(int AMilliseconds);
    // The same, parsed.
    TReplyRecord ReadReply(int AMilliseconds);
    int RecordsWithAncillaryData() const { return FAncillary; }

    // Sends AOrders as fast as the channel takes them, reading the replies
    // meanwhile, until AReplies replies came or ALimit passed. The replies in
    // the order they came; ASentAt (when given) gets each order's send time.
    std::vector<TReplyRecord> Exchange(const std::vector<TBytes>& AOrders, size_t AReplies,
                                       std::chrono::milliseconds ALimit,
                                       std::vector<TClock::time_point>* ASentAt = nullptr);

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
// AMessage with 8 fresh random bytes in 12 to 19, where the window puts the
// secret only the request's sender knows, and its checksum put right.
TBytes WithSecret(TBytes AMessage);
// True when ADatagram (IPv4 header first) is an ICMP message that carries
// everything after AMessage's 8-byte header: an echo reply that gives back
// that request's data.
bool GivesBackData(const TBytes& ADatagram, const TBytes& AMessage);
// The Echo order for AMessage to ADestination ("a.b.c.d") with ATtl, to be
// waited for ALimitMs.
TBytes EchoOrder(const std::string& ADestination, uint32_t ATtl, const TBytes& AMessage, uint32_t ALimitMs = 3000);
// The ICMPv6 echo request the window's engine makes of EchoRequest's: type
// 128, the checksum left to the kernel.
TBytes Echo6Request(uint16_t AIdentifier, uint16_t ASequence, size_t ALength = 52);
// The Echo6 order for AMessage to ADestination (an IPv6 literal) in AZone.
TBytes Echo6Order(const std::string& ADestination, uint32_t AZone, uint32_t AHopLimit, const TBytes& AMessage,
                  uint32_t ALimitMs = 3000);
// ICMPv6 echo requests sent so far in this network namespace (/proc/net/snmp6).
uint64_t Icmp6EchoRequestsSent();
// An IPv4 datagram from ASource to ADestination carrying AIcmp, as a raw
// socket with IP_HDRINCL sends it (the kernel fills in length and checksum).
TBytes Ipv4Datagram(const std::string& ASource, const std::string& ADestination, const TBytes& AIcmp);
// The ICMP checksum of AMessage put in place.
void SetChecksum(TBytes& AMessage);
// The answering address inside the test's network namespace, and the silent
// one: its requests leave on a link where nobody listens
// (with-installed-tree.sh), sent from kOwnAddress.
inline const char* const kLoopback = "127.0.0.1";
inline const char* const kSilent = "10.9.9.9";
inline const char* const kOwnAddress = "10.9.9.1";
// The same over IPv6, and the link they are on (which also has fe80::1).
inline const char* const kLoopback6 = "::1";
inline const char* const kSilent6 = "fd00:9::9";
inline const char* const kSilentLink = "q0";
