// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The socket an echo exchange runs over, in this order of preference: a raw
// ICMP socket when this process may open one; an ICMP datagram ("ping")
// socket where net.ipv4.ping_group_range grants it; the echo helper, a small
// program that alone holds cap_net_raw. To the client all three are one kind
// of handle that delivers whole IPv4 datagrams, IP header first.
#include <cstdint>
#include <optional>
#include <string>

#include "IdSocketHandle.h"

// Which kind of ICMP socket this process gets.
enum class TIcmpAccess { Raw, Datagram, Helper, None };

class TEchoSocket {
public:
    TEchoSocket() = default;
    ~TEchoSocket();
    TEchoSocket(const TEchoSocket&) = delete;
    TEchoSocket& operator=(const TEchoSocket&) = delete;

    // Opens an IPv4 socket of the given type and protocol. A raw ICMP socket
    // that is refused for want of rights becomes a ping socket, else the
    // helper's. A raw one gets a kernel filter that passes only the ICMP types
    // that can answer an echo request. Raises EIdInvalidSocket.
    void OpenSocket(int ASocketType, int AProtocol);
    // Raises EIdSocketError. Over the helper the value goes with each request.
    void SetIpTtl(int AValue);
    // Raises EIdPackageSizeTooBig, EIdSocketError or EIdNotAllBytesSent.
    void SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength);
    // True when a datagram can be read within the limit; 0 polls once, -2
    // waits without limit. A failed wait is reported as false.
    bool WaitReadable(int AMilliseconds);
    // One datagram, IP header first, cut at ALength; its length, or -1 (errno
    // set). A ping socket's replies get their IP header rebuilt from source
    // and TTL, and its error reports come as the ICMP errors a raw socket
    // would have received.
    int ReceiveDatagram(uint8_t* ABuffer, int ALength);
    // Closes; nothing when closed. Over the helper, the helper's socket goes
    // back to passing nothing; the helper itself stays for the next exchange.
    void ShutAndClose();

    bool IsOpen() const noexcept { return FKind != TIcmpAccess::None; }
    TIcmpAccess Kind() const noexcept { return FKind; }
    // The echo identifier that ping sockets and the helper put into requests
    // (known once the request has left), least significant byte first like
    // the request's fields; none on a raw socket.
    std::optional<uint16_t> EchoIdentifier() const;

    // Called before the request leaves: drops what is queued (nothing queued
    // before the request can answer it), and from the first wait that would
    // block, or the second wait, on, queues only the answers to the echo
    // request with this identifier and sequence (least significant byte first,
    // as the request stores them). Attaching the kernel filter costs more than
    // a whole exchange on loopback; an answer that is queued before any wait
    // blocks needs no protection. A ping socket gets only its own answers
    // anyway, and the helper filters for itself.
    void KeepOnlyEchoAnswers(uint16_t AIdentifier, uint16_t ASequence);

    // Opens and closes one socket to learn what this process gets.
    static TIcmpAccess ProbeIcmpAccess();

private:
    TIdSocketHandle FSocket;  // raw or ping socket; unused over the helper
    TIcmpAccess FKind = TIcmpAccess::None;
    int FTtl = 64;
    uint16_t FHelperIdentifier = 0;
    bool FHelperSent = false;
    bool FErrorQueued = false;         // the last wait saw an error report (ping socket)
    bool FAnswerFilterDue = false;     // attach the answer filter before a wait blocks
    bool FAnswerFilterLooked = false;  // the first wait has looked for a queued answer
    uint16_t FAnswerIdentifier = 0;
    uint16_t FAnswerSequence = 0;
};
