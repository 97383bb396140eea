// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoService.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "EchoAnswerFilter.h"
#include "EchoWire.h"
#include "IcmpPacket.h"
#include "PingSocketView.h"
#include "ReceiveTime.h"
#include "ReceivedMessage.h"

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
// A pending socket error shows as POLLERR until a receive takes it.
constexpr short kReadable = POLLIN | POLLERR;

}  // namespace

TEchoService::TEchoService(int AChannel, int ARaw, TEchoSocket ARaw6, uint16_t AIdentifier)
    : FChannel(AChannel), FRaw{ARaw}, FRaw6(ARaw6), FIdentifier(AIdentifier), FRate(NowNs()) {}

int TEchoService::Run() {
    while (!FGone) {
        const int64_t now = NowNs();
        if (!FInFlight.Empty() && FInFlight.EarliestDeadline() <= now) {
            // What arrived before the deadline counts, read or not.
            ForwardAnswers();
            ForwardAnswers6();
            ExpireDue(now);
        }
        if (FInFlight.Empty() && (FRaw.Open || FRaw6.Open) && FQuietAt <= now) Quiet();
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
        } else if (FRaw.Open || FRaw6.Open) {
            until(FQuietAt);
        }
        // Without an IPv6 socket its entry is -1, which poll passes over.
        pollfd entries[3] = {{FChannel, static_cast<short>(POLLRDHUP | (tokenIn == 0 ? POLLIN : 0)), 0},
                             {FRaw.Handle, POLLIN, 0},
                             {FRaw6.Handle, POLLIN, 0}};
        timespec limit{static_cast<time_t>(waitNs / 1'000'000'000), static_cast<long>(waitNs % 1'000'000'000)};
        if (ppoll(entries, 3, waitNs < 0 ? nullptr : &limit, nullptr) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (entries[0].revents & kChannelEnded) return 0;
        if (entries[1].revents & kReadable) ForwardAnswers();
        if (entries[2].revents & kReadable) ForwardAnswers6();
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
    const bool ipv6 = AOrder.Destination.IsIpv6();
    if (ipv6 && !ZoneExists(AOrder.Destination.Scope)) {
        Status(THelperRecordKind::Refused, static_cast<uint32_t>(THelperRefusal::BadZone), AOrder.Sequence);
        return;
    }
    // The request goes out under the helper's identifier, whatever the order
    // carried, so that no order can claim the answers to another process's
    // requests. The kernel sums an ICMPv6 checksum itself.
    std::array<uint8_t, kHelperMaxMessage> request;
    const size_t length = AOrder.Message.size();
    std::memcpy(request.data(), AOrder.Message.data(), length);
    const auto message = std::span<uint8_t>(request.data(), length);
    EchoWire::Store(message, EchoWire::kIdentifierAt, FIdentifier, 2);
    EchoWire::Store(message, EchoWire::kChecksumAt, 0, 2);
    if (!ipv6) EchoWire::Store(message, EchoWire::kChecksumAt, InternetChecksum(message), 2);

    const int code = Send(AOrder, message);
    if (code != 0) {
        Status(THelperRecordKind::Failed, static_cast<uint32_t>(code), AOrder.Sequence);
        return;
    }
    (void)FInFlight.Add(DescribeSent(message, AOrder.Destination),
                        NowNs() + static_cast<int64_t>(AOrder.LimitMs) * kNsPerMs);
}

bool TEchoService::ZoneExists(uint32_t AZone) const {
    if (AZone == 0) return true;
    // The kernel's own table of interfaces, asked through the socket the
    // helper holds: it opens nothing. An index beyond int names none.
    ifreq request{};
    request.ifr_ifindex = static_cast<int>(AZone);
    return AZone <= 0x7FFFFFFFu && ioctl(FRaw.Handle, SIOCGIFNAME, &request) == 0;
}

int TEchoService::Send(const THelperOrder& AOrder, std::span<const uint8_t> AMessage) {
    const bool ipv6 = AOrder.Destination.IsIpv6();
    TEchoSocket& socket = ipv6 ? FRaw6 : FRaw;
    // IPv6 switched off in the kernel: IPv6 orders fail as the socket did.
    if (socket.Handle < 0) return socket.OpenError;
    // The TTL is a property of the socket: set only when it changes.
    if (AOrder.Ttl != socket.Hops) {
        const int hops = AOrder.Ttl;
        const int set = ipv6 ? setsockopt(socket.Handle, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops)
                             : setsockopt(socket.Handle, IPPROTO_IP, IP_TTL, &hops, sizeof hops);
        if (set != 0) return errno;
        socket.Hops = hops;
    }
    // A request opens the socket to the types that can answer it, unless it
    // is open from the requests before. The kernel filter attached at
    // start-up passes only those about the helper's identifier (IPv4); which
    // request each is about, and whether it truly answers it, is judged per
    // datagram (Forward).
    if (!socket.Open) {
        if (!(ipv6 ? SetEcho6TypeFilter(socket.Handle) : SetEchoTypeFilter(socket.Handle))) return errno;
        socket.Open = true;
    }
    sockaddr_in to{};
    sockaddr_in6 to6{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, AOrder.Destination.Bytes.data(), 4);
    to6.sin6_family = AF_INET6;
    std::memcpy(&to6.sin6_addr, AOrder.Destination.Bytes.data(), 16);
    to6.sin6_scope_id = AOrder.Destination.Scope;
    const auto* address = ipv6 ? reinterpret_cast<const sockaddr*>(&to6) : reinterpret_cast<const sockaddr*>(&to);
    const socklen_t addressLength = ipv6 ? sizeof to6 : sizeof to;
    ssize_t sent;
    do {
        sent = sendto(socket.Handle, AMessage.data(), AMessage.size(), 0, address, addressLength);
    } while (sent < 0 && errno == EINTR);
    FQuietAt = NowNs() + kQuietAfterNs;
    if (sent < 0) return errno;
    return static_cast<size_t>(sent) == AMessage.size() ? 0 : EIO;
}

void TEchoService::ForwardAnswers() {
    for (unsigned read = 0; read < kDatagramsPerTurn && !FGone;) {
        const unsigned wanted = std::min(kDatagramBatch, kDatagramsPerTurn - read);
        const int got = recvmmsg(FRaw.Handle, FDatagrams.Prepare(), wanted, MSG_DONTWAIT, nullptr);
        if (got <= 0) return;
        for (int i = 0; i < got && !FGone; ++i) Forward(FDatagrams.Message(i), FDatagrams.Headers[i].msg_hdr);
        read += static_cast<unsigned>(got);
        // Fewer than asked for: the queue is empty.
        if (static_cast<unsigned>(got) < wanted) return;
    }
}

void TEchoService::ForwardAnswers6() {
    if (FRaw6.Handle < 0) return;
    // No ICMPv6 socket hands up the IPv6 header: each message is read with
    // its source, zone and hop limit, and judged as the datagram made up of
    // them, as the window's own ICMPv6 sockets do.
    TRead6& read = FRead6;
    for (unsigned count = 0; count < kDatagramsPerTurn && !FGone; ++count) {
        iovec part{read.Message.data(), read.Message.size()};
        msghdr message{};
        message.msg_name = &read.Source;
        message.msg_namelen = sizeof read.Source;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = read.Control.data();
        message.msg_controllen = read.Control.size();
        const ssize_t got = recvmsg(FRaw6.Handle, &message, MSG_DONTWAIT);
        if (got < 0) return;
        // Cut to the room, as the IPv4 reads are.
        const size_t length = std::min(static_cast<size_t>(got), read.Message.size());
        const size_t datagram =
            ComposeReceivedDatagram6(read.Datagram.data(), read.Datagram.size(), read.Source.sin6_addr.s6_addr,
                                     HopLimitOf(message), read.Message.data(), length);
        Forward(std::span<const uint8_t>(read.Datagram.data(), datagram), message, read.Source.sin6_scope_id);
    }
}

void TEchoService::Forward(std::span<const uint8_t> ADatagram, msghdr& AMessage, uint32_t AScope) {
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
        // The decoder took it for an answer only in the request's family.
        std::array<uint8_t, kHelperMaxReply> reply;
        Reply(reply.data(), entry->Sent.Target.IsIpv6()
                                ? BuildAnswer6Reply(reply, *sequence, arrivalNs, AScope, ADatagram)
                                : BuildAnswerReply(reply, *sequence, arrivalNs, ADatagram));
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
    if (FRaw.Open) {
        (void)BlockEveryIcmpType(FRaw.Handle);
        DropQueuedDatagrams(FRaw.Handle);
        FRaw.Open = false;
    }
    if (FRaw6.Open) {
        (void)BlockEveryIcmp6Type(FRaw6.Handle);
        DropQueuedDatagrams(FRaw6.Handle);
        FRaw6.Open = false;
    }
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
