// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What echo requests travel over: a raw ICMP socket, an ICMP datagram ("ping")
// socket, or the echo helper. All three carry many requests at once and hand
// up what may answer them as whole IPv4 datagrams, IP header first; the
// engine above (EchoEngine.h) files each against its request.
#include <cstdint>
#include <span>

#include "EchoWire.h"

// Which kind of ICMP socket this process gets.
enum class TIcmpAccess { Raw, Datagram, Helper, None };

// One thing a transport hands up.
struct TEchoEvent {
    enum class TKind {
        Datagram,    // something that may answer a request: judge it
        TimedOut,    // the helper gave up on the request with Sequence
        SendFailed,  // the helper could not send the request with Sequence: Error
    };
    TKind Kind = TKind::Datagram;
    // Datagram: IPv4 header first, valid until the next Receive. Over the
    // helper it answers the request with Sequence (HasSequence set); from a
    // socket the engine finds the request from the datagram itself.
    std::span<const uint8_t> Datagram;
    bool HasSequence = false;
    uint16_t Sequence = 0;  // least significant byte first, as requests store it
    int Error = 0;          // SendFailed: the errno of the send
};

class TEchoTransport {
public:
    virtual ~TEchoTransport() = default;

    virtual TIcmpAccess Kind() const noexcept = 0;
    // The IP time-to-live of the requests sent from now on. Applied to the
    // socket only when it changes. Raises EIdSocketError.
    virtual void SetTtl(int ATtl) = 0;
    // Sends one ICMP echo request (ARequest, as built) to ATarget and gives the
    // identifier it carries on the wire, least significant byte first (a ping
    // socket and the helper put in their own). Raises EIdPackageSizeTooBig,
    // EIdSocketError or EIdNotAllBytesSent as a send does. Over the helper a
    // failed send may come back later as a SendFailed event instead; ALimitMs
    // is how long the helper waits for the answer before it gives up.
    virtual uint16_t Send(const TIpv4Address& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) = 0;
    // The descriptor that becomes readable when an event may be ready, for a
    // caller that waits on several things at once.
    virtual int Handle() const noexcept = 0;
    // Waits up to AMilliseconds (0 polls) until an event may be ready; false
    // when none came in time or the wait failed.
    virtual bool Wait(int AMilliseconds) = 0;
    // The next event, without waiting; false when none is ready. Raises
    // EIdSocketError when the receive fails.
    virtual bool Receive(TEchoEvent& AEvent) = 0;
};
