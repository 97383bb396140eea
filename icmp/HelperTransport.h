// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo requests through the echo helper: each request becomes one Echo (to
// an IPv6 target, Echo6) order on the helper's channel, and the one reply the
// helper sends about it (its answer, a time-out, or why it was not sent)
// becomes one event. Orders are sent without blocking: while the channel is
// full (the helper holds to its rate ceiling) the replies that come in are
// read into a queue, so that neither side waits for the other.
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "EchoTransport.h"
#include "HelperChannel.h"

class THelperTransport : public TEchoTransport {
public:
    // AChannel outlives this transport; it is started on the first Send.
    explicit THelperTransport(THelperChannel& AChannel) : FChannel(AChannel) {}

    TIcmpAccess Kind() const noexcept override { return TIcmpAccess::Helper; }
    bool SettlesEachRequest() const noexcept override { return true; }
    // Stored for the next orders; the helper sets it on its socket when it
    // changes. 1..255, or -1 for the usual 64; else EIdSocketError (EINVAL),
    // as the socket option would raise.
    void SetTtl(int ATtl) override;
    // Raises EIdPackageSizeTooBig above 964 bytes, EIdInvalidSocket when the
    // helper cannot be started, and EIdSocketError when the channel is lost
    // (ECONNRESET: also when the helper that the earlier orders went to has
    // ended meanwhile, and a new one had to be started) or the helper takes
    // no order within 5 s (ETIMEDOUT; it is then stopped). Whenever the
    // channel is lost, this order was not sent. A send the helper fails or refuses comes back as a
    // Failed or Refused event. The helper waits 60 s at most: a longer limit,
    // and -1 (none), wait that long.
    uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) override;
    bool Lost() const noexcept override { return FLost; }
    bool Wait(int AMilliseconds) override;
    // Raises EIdSocketError when the channel is lost: ECONNRESET when the
    // helper ended, EPROTO when it sent what is no reply to an order it owes.
    // The requests in flight are then lost too; the next Send starts a new
    // helper.
    bool Receive(TEchoEvent& AEvent) override;

private:
    struct TQueued {
        TEchoEvent::TKind Kind = TEchoEvent::TKind::Datagram;
        uint16_t Sequence = 0;
        int Error = 0;
        int64_t ArrivalNs = 0;
        uint32_t Scope = 0;  // an IPv6 source's zone
        std::vector<uint8_t> Datagram;
    };

    // One reply read from the channel, as an event to hand up.
    static TQueued Take(const THelperReply& AReply);
    // Reads the replies that are there into the queue.
    void ReadWaitingReplies();
    [[noreturn]] void LoseChannel(int AError);

    THelperChannel& FChannel;
    uint64_t FGeneration = 0;  // of the helper this transport's orders went to
    uint32_t FTtl = 64;
    bool FLost = false;
    // Replies read while an order waited to be sent; never more than the
    // orders the helper owed.
    std::deque<TQueued> FQueue;
    std::vector<uint8_t> FDatagram;  // the datagram of the last event
};
