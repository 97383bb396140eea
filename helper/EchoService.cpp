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

#include "ArrivalTime.h"
#include "EchoAnswerFilter.h"
#include "EchoWire.h"
#include "IcmpPacket.h"

namespace {

// Datagrams read from the raw socket, and orders from the channel, before the
// loop looks at the other side and the deadlines again: a flood on one side
// does not starve the other.
constexpr int kDatagramsPerTurn = 256;
constexpr int kOrdersPerTurn = 32;
constexpr int64_t kNsPerMs = 1'000'000;
// How long the socket stays open to answers once nothing is in flight. The
// requests of one run follow each other more closely than this, so opening
// and closing it costs nothing per request; between runs nothing queues.
constexpr int64_t kQuietAfterNs = 100 * kNsPerMs;

int64_t Now(clockid_t AClock) {
    timespec now{};
    clock_gettime(AClock, &now);
    return Nanoseconds(now);
}

int64_t NowNs() { return Now(CLOCK_MONOTONIC); }

constexpr short kChannelEnded = POLLHUP | POLLRDHUP | POLLERR;

// One datagram from the raw socket with the kernel's receive stamp: its
// length, or -1 when none is queued.
ssize_t ReceiveStamped(int ARaw, std::span<uint8_t> ADatagram, int64_t& AStampRealNs) {
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(timespec))];
    iovec part{ADatagram.data(), ADatagram.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(ARaw, &message, MSG_DONTWAIT);
    AStampRealNs = 0;
    if (got < 0) return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            AStampRealNs = Nanoseconds(stamp);
        }
    }
    return got;
}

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
    std::array<uint8_t, kHelperMaxOrder> record;
    for (int taken = 0; taken < kOrdersPerTurn && !FGone && FRate.WaitNs(NowNs()) == 0; ++taken) {
        // MSG_TRUNC gives the record's real length, so an oversized one is seen as such.
        const ssize_t got = recv(FChannel, record.data(), record.size(), MSG_TRUNC | MSG_DONTWAIT);
        if (got < 0) {
            if (errno != EINTR && errno != EAGAIN) FGone = true;
            return;
        }
        // An empty read is an empty record or the channel's end; the next
        // poll tells which.
        FRate.Take();
        THelperOrder order;
        if (static_cast<size_t>(got) > record.size()) {
            order = ParseHelperOrder(record);  // for the sequence it names
            order.Refusal = THelperRefusal::BadLength;
        } else {
            order = ParseHelperOrder(std::span<const uint8_t>(record.data(), static_cast<size_t>(got)));
        }
        Serve(order);
    }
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
    std::array<uint8_t, kHelperMaxDatagram> datagram;
    for (int read = 0; read < kDatagramsPerTurn && !FGone; ++read) {
        int64_t stampRealNs = 0;
        const ssize_t got = ReceiveStamped(FRaw, datagram, stampRealNs);
        if (got < 0) return;
        const auto received = std::span<const uint8_t>(datagram.data(), static_cast<size_t>(got));
        // The identifier and sequence point at a request; only the decoder's
        // full check (the request's data echoed, or its checksum quoted, by
        // the right host) makes the datagram its answer. One per request:
        // the entry goes with it, and whatever follows for it is dropped.
        const auto sequence = SequenceAbout(received, FIdentifier);
        if (!sequence) continue;
        const TRequestTable::TEntry* entry = FInFlight.Find(*sequence);
        if (!entry) continue;
        if (DecodeDatagram(received, entry->Sent).Verdict == TDecodeVerdict::Skip) continue;
        const int64_t nowNs = NowNs();
        const int64_t arrivalNs =
            stampRealNs == 0 ? nowNs : MonotonicArrivalNs(stampRealNs, Now(CLOCK_REALTIME), nowNs);
        if (arrivalNs > entry->Deadline) {
            // It came too late; the request's time-out is due.
            Status(THelperRecordKind::TimedOut, 0, *sequence);
        } else {
            std::array<uint8_t, kHelperMaxReply> reply;
            Reply(reply.data(), BuildAnswerReply(reply, *sequence, arrivalNs, received));
        }
        Settled(*sequence);
    }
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
