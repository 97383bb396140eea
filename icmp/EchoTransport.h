// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What echo requests travel over: a raw ICMP socket, an ICMP datagram ("ping")
// socket, or the echo helper. All three carry many requests at once, to IPv4
// and IPv6 hosts, and hand up what may answer them as whole datagrams, IP
// header first (over IPv6 a header made up of what the socket tells), with the
// time each arrived; the engine above (EchoEngine.h) files each against its
// request.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "EchoWire.h"

// Which kind of ICMP socket this process gets.
enum class TIcmpAccess { Raw, Datagram, Helper, None };

// One thing a transport hands up.
struct TEchoEvent {
    enum class TKind {
        Datagram,  // something that may answer a request: judge it
        TimedOut,  // the helper gave up on the request with Sequence
        Failed,    // the helper's send of the request with Sequence failed: Error
        Refused,   // the helper would not send the request with Sequence
    };
    TKind Kind = TKind::Datagram;
    // Datagram: IPv4 header first, valid until the next Receive. Over the
    // helper it answers the request with Sequence (HasSequence set); from a
    // socket the engine finds the request from the datagram itself.
    std::span<const uint8_t> Datagram;
    bool HasSequence = false;
    uint16_t Sequence = 0;  // least significant byte first, as requests store it
    int Error = 0;          // Failed: the errno of the send
    // When the datagram reached this machine (monotonic ns, see MonotonicNs);
    // 0 when the transport cannot tell, and the time it was read counts.
    int64_t ArrivalNs = 0;
    // Datagram: the zone of an IPv6 source (the interface a link-local
    // source was heard on), as the kernel gave it; 0 for none.
    uint32_t Scope = 0;
    // Datagram: the identifier of the socket it came to, when the transport's
    // sockets carry different ones (a ping socket per family); otherwise the
    // one the last request carried.
    std::optional<uint16_t> Identifier;
};

class TEchoTransport {
public:
    virtual ~TEchoTransport() = default;

    virtual TIcmpAccess Kind() const noexcept = 0;
    // True when every request sent is settled by exactly one event that names
    // it (the helper): until then its sequence stays owed, whoever wanted it.
    virtual bool SettlesEachRequest() const noexcept { return false; }
    // The IP time-to-live of the requests sent from now on. Applied to the
    // socket only when it changes. Raises EIdSocketError.
    virtual void SetTtl(int ATtl) = 0;
    // Sends one ICMP echo request (ARequest, as built) to ATarget and gives the
    // identifier it carries on the wire, least significant byte first (a ping
    // socket and the helper put in their own). Raises EIdPackageSizeTooBig,
    // EIdSocketError or EIdNotAllBytesSent as a send does; over the helper a
    // failed or refused send comes back later as an event instead. ALimitMs is
    // how long the helper waits for the answer before it gives up.
    // ARequest is an ICMPv6 echo request when ATarget is an IPv6 address.
    virtual uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) = 0;
    // After Send raised: true when the transport itself is gone with it (the
    // helper ended or stopped taking orders), so that nothing sent over it
    // will be answered.
    virtual bool Lost() const noexcept { return false; }
    // Waits up to AMilliseconds (0 polls) until an event may be ready; false
    // when none came in time or the wait failed.
    virtual bool Wait(int AMilliseconds) = 0;
    // The next event, without waiting; false when none is ready. Raises
    // EIdSocketError when the transport is lost (a failed receive, a helper
    // that ended): nothing sent over it will be answered.
    virtual bool Receive(TEchoEvent& AEvent) = 0;
    // The descriptor a wait polls for reading; -1 when there is none.
    virtual int Handle() const noexcept { return -1; }
};

// Where the engine gets a transport: the access policy (EchoAccess.h), or a
// test's own.
class TEchoTransportSource {
public:
    virtual ~TEchoTransportSource() = default;
    // A transport whose requests carry AIdentifier, for a first request to a
    // host of AFamily (AF_INET, AF_INET6). Raises EIdInvalidSocket when none
    // is to be had.
    virtual std::unique_ptr<TEchoTransport> Open(uint16_t AIdentifier, int AFamily) = 0;
    // Makes sure a transport that settles each request owes nothing from
    // here on: a helper that no longer takes orders is stopped.
    virtual void Abandon() {}
};
