// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoService.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>

#include "EchoAnswerFilter.h"
#include "EchoWire.h"
#include "IcmpPacket.h"
#include "ReceiveTime.h"

namespace {

// Datagrams read from the raw socket before the loop looks at the channel and
// the deadlines again, as orders are taken one batch at a time: a flood on
// one side does not starve the other.
constexpr unsigned kDatagramsPerTurn = 256;
constexpr int64_t kNsPerMs = 1'000'000;
// How long the socket stays open to answers once nothing is in flight. The
// requests of one run follow each other more closely than this, so opening
// and closing it costs nothing per request; between runs nothing queues.
constexpr int64_t kQuietAfterNs = 100 * kNsPerMs;

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr short kChannelEnded = POLLHUP | POLLRDHUP | POLLERR;

}  // namespace

TEchoService::TEchoService(int AChannel, int ARaw, uint16_t AIdentifier)
    : FChannel(AChannel), FRaw(ARaw), FIdentifier(AIdentifier), FRate(NowNs()) {}

int TEchoService::Run() {
    while (!FGone) {
        const int64_t now = NowNs();
        if (!FInFlight.Empty() && FInFlight.EarliestDeadline() <= now) {
            // What arrived before the deadline counts, read or not.
            ForwardAnswers();
            ExpireDue(now);
        }
        if (FInFlight.Empty() && FOpen && FQuietAt <= now) Quiet();
        // The channel is read only while a token is there: an eager writer
        // then finds the channel full and waits (back-pressure), while a
        // half-close is still seen at once.
        const int64_t tokenIn = FRate.WaitNs(now);
        int64_t waitNs = tokenIn > 0 ? tokenIn : -1;
        const auto until = [&](int64_t AAt) {
            const int64_t due = std::max<int64_t>(AAt - now, 0);
            waitNs = waitNs < 0 ? due : std::min(waitNs, due);
        };
        if (!FInFlight.Empty()) {
            until(FInFlight.EarliestDeadline());
        } else if (FOpen) {
            until(FQuietAt);
        }
        pollfd entries[2] = {{FChannel, static_cast<short>(POLLRDHUP | (tokenIn == 0 ? POLLIN : 0)), 0},
                             {FRaw, POLLIN, 0}};
        timespec limit{static_cast<time_t>(waitNs / 1'000'000'000), static_cast<long>(waitNs % 1'000'000'000)};
        if (ppoll(entries, 2, waitNs < 0 ? nullptr : &limit, nullptr) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (entries[0].revents & kChannelEnded) return 0;
        // A pending socket error shows as POLLERR until a receive takes it.
        if (entries[1].revents & (POLLIN | POLLERR)) ForwardAnswers();
        if (entries[0].revents & POLLIN) TakeOrders();
    }
    return 0;
}

void TEchoService::TakeOrders() {
    const auto wanted = static_cast<unsigned>(std::min<int64_t>(FRate.Tokens(NowNs()), kOrderBatch));
    if (wanted == 0) return;
    // MSG_TRUNC gives each record's real length, so an oversized one is seen
    // as such.
    const int got = recvmmsg(FChannel, FOrders.Prepare(), wanted, MSG_TRUNC | MSG_DONTWAIT, nullptr);
    if (got < 0) {
        if (errno != EINTR && errno != EAGAIN) FGone = true;
        return;
    }
    // Once the window's end is shut, every receive reads as an empty record,
    // to the end of the batch. Empty records are orders too (and refused);
    // a batch that ends in one is looked at once more.
    if (static_cast<unsigned>(got) == wanted && FOrders.Headers[got - 1].msg_len == 0 && ChannelEnded()) {
        FGone = true;
        return;
    }
    for (int i = 0; i < got && !FGone; ++i) {
        FRate.Take();
        // An oversized record is parsed as far as it was read, for the
        // sequence it names.
        THelperOrder order = ParseHelperOrder(FOrders.Message(i));
        if (FOrders.Headers[i].msg_len > kHelperMaxOrder) order.Refusal = THelperRefusal::BadLength;
        Serve(order);
    }
}

bool TEchoService::ChannelEnded() const {
    pollfd entry{FChannel, POLLRDHUP, 0};
    const timespec now{0, 0};
    return ppoll(&entry, 1, &now, nullptr) < 0 || (entry.revents & kChannelEnded) != 0;
}

void TEchoService::Serve(const THelperOrder& AOrder) {
    if (AOrder.Refusal != THelperRefusal::None) {
        Status(THelperRecordKind::Refused, static_cast<uint32_t>(AOrder.Refusal), AOrder.Sequence);
        return;
    }
    if (FInFlight.Find(AOrder.Sequence)) {
        Status(THelperRecordKind::Refused, static_cast<uint32_t>(THelperRefusal::SequenceInFlight), AOrder.Sequence);
        return;
    }
    if (FInFlight.Size() == kHelperMaxInFlight) {
        Status(THelperRecordKind::Refused, static_cast<uint32_t>(THelperRefusal::TableFull), AOrder.Sequence);
        return;
    }
    // The request goes out under the helper's identifier, whatever the order
    // carried, so that no order can claim the answers to another process's
    // requests.
    std::array<uint8_t, kHelperMaxMessage> request;
    const size_t length = AOrder.Message.size();
    std::memcpy(request.data(), AOrder.Message.data(), length);
    const auto message = std::span<uint8_t>(request.data(), length);
    EchoWire::Store(message, EchoWire::kIdentifierAt, FIdentifier, 2);
    EchoWire::Store(message, EchoWire::kChecksumAt, 0, 2);
    EchoWire::Store(message, EchoWire::kChecksumAt, InternetChecksum(message), 2);

    const int code = Send(AOrder, message);
    if (code != 0) {
        Status(THelperRecordKind::Failed, static_cast<uint32_t>(code), AOrder.Sequence);
        return;
    }
    TIpv4Address target;
    std::memcpy(target.data(), AOrder.Destination, 4);
    (void)FInFlight.Add(DescribeSent(message, target), NowNs() + static_cast<int64_t>(AOrder.LimitMs) * kNsPerMs);
}

int TEchoService::Send(const THelperOrder& AOrder, std::span<const uint8_t> AMessage) {
    // The TTL is a property of the socket: set only when it changes.
    if (AOrder.Ttl != FTtl) {
        const int ttl = AOrder.Ttl;
        if (setsockopt(FRaw, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return errno;
        FTtl = ttl;
    }
    // A request opens the socket to the types that can answer it, unless it
    // is open from the requests before. The kernel filter attached at
    // start-up passes only those about the helper's identifier; which request
    // each is about, and whether it truly answers it, is judged per datagram
    // (ForwardAnswers).
    if (!FOpen) {
        if (!SetEchoTypeFilter(FRaw)) return errno;
        FOpen = true;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, AOrder.Destination, 4);
    ssize_t sent;
    do {
        sent = sendto(FRaw, AMessage.data(), AMessage.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    FQuietAt = NowNs() + kQuietAfterNs;
    if (sent < 0) return errno;
    return static_cast<size_t>(sent) == AMessage.size() ? 0 : EIO;
}

void TEchoService::ForwardAnswers() {
    for (unsigned read = 0; read < kDatagramsPerTurn && !FGone;) {
        const unsigned wanted = std::min(kDatagramBatch, kDatagramsPerTurn - read);
        const int got = recvmmsg(FRaw, FDatagrams.Prepare(), wanted, MSG_DONTWAIT, nullptr);
        if (got <= 0) return;
        for (int i = 0; i < got && !FGone; ++i) Forward(FDatagrams.Message(i), FDatagrams.Headers[i].msg_hdr);
        read += static_cast<unsigned>(got);
        // Fewer than asked for: the queue is empty.
        if (static_cast<unsigned>(got) < wanted) return;
    }
}

void TEchoService::Forward(std::span<const uint8_t> ADatagram, msghdr& AMessage) {
    // The identifier and sequence point at a request; only the decoder's full
    // check (the request's data echoed, or its checksum quoted, by the right
    // host) makes the datagram its answer. One per request: the entry goes
    // with it, and whatever follows for it is dropped.
    const auto sequence = SequenceAbout(ADatagram, FIdentifier);
    if (!sequence) return;
    const TRequestTable::TEntry* entry = FInFlight.Find(*sequence);
    if (!entry) return;
    if (DecodeDatagram(ADatagram, entry->Sent).Verdict == TDecodeVerdict::Skip) return;
    const int64_t stampNs = ReceiveTimeOf(AMessage);
    const int64_t arrivalNs = stampNs != 0 ? stampNs : NowNs();
    if (arrivalNs > entry->Deadline) {
        // It came too late; the request's time-out is due.
        Status(THelperRecordKind::TimedOut, 0, *sequence);
    } else {
        std::array<uint8_t, kHelperMaxReply> reply;
        Reply(reply.data(), BuildAnswerReply(reply, *sequence, arrivalNs, ADatagram));
    }
    Settled(*sequence);
}

void TEchoService::ExpireDue(int64_t ANowNs) {
    while (!FGone && !FInFlight.Empty() && FInFlight.EarliestDeadline() <= ANowNs) {
        const uint16_t sequence = FInFlight.Earliest().Sequence;
        Status(THelperRecordKind::TimedOut, 0, sequence);
        Settled(sequence);
    }
}

void TEchoService::Settled(uint16_t ASequence) { FInFlight.Remove(ASequence); }

void TEchoService::Quiet() {
    // Idle: nothing queues from here on, and nothing queued earlier stays.
    (void)BlockEveryIcmpType(FRaw);
    DropQueuedDatagrams(FRaw);
    FOpen = false;
}

void TEchoService::Status(THelperRecordKind AKind, uint32_t ACode, uint16_t ASequence) {
    std::array<uint8_t, kHelperStatusRecord> reply;
    Reply(reply.data(), BuildStatusReply(reply, AKind, ACode, ASequence));
}

void TEchoService::Reply(const uint8_t* ARecord, size_t ALength) {
    // A full channel is waited out, as long as the window's end stays open:
    // the window reads its replies while it waits to send.
    for (;;) {
        const ssize_t sent = send(FChannel, ARecord, ALength, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            FGone = true;
            return;
        }
        pollfd entry{FChannel, POLLOUT | POLLRDHUP, 0};
        if (poll(&entry, 1, -1) < 0 && errno != EINTR) {
            FGone = true;
            return;
        }
        if (entry.revents & kChannelEnded) {
            FGone = true;
            return;
        }
    }
}
