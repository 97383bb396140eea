// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoService.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>

#include "EchoAnswerFilter.h"
#include "HelperRecord.h"
#include "IcmpPacket.h"

TEchoService::TEchoService(int AChannel, int ARaw, uint16_t AIdentifier)
    : FChannel(AChannel), FRaw(ARaw), FIdentifier(AIdentifier) {}

int TEchoService::Run() {
    for (;;) {
        pollfd entries[2] = {{FChannel, POLLIN, 0}, {FRaw, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        // A pending socket error shows as POLLERR until a receive takes it.
        if (entries[1].revents & (POLLIN | POLLERR)) ForwardAnswers();
        if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!TakeOrder((entries[0].revents & (POLLHUP | POLLERR)) != 0)) return 0;
        }
    }
}

bool TEchoService::TakeOrder(bool AHangUp) {
    std::array<uint8_t, kHelperMaxOrder> record;
    // MSG_TRUNC gives the record's real length, so an oversized one is seen as such.
    const ssize_t got = recv(FChannel, record.data(), record.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    // An empty read is the end of the channel, or an empty record while it is open.
    if (got == 0 && AHangUp) return false;
    THelperOrder order;
    if (static_cast<size_t>(got) > record.size()) {
        order.Refusal = THelperRefusal::BadLength;
    } else {
        order = ParseHelperOrder(std::span<const uint8_t>(record.data(), static_cast<size_t>(got)));
    }
    if (order.Refusal != THelperRefusal::None) {
        std::array<uint8_t, kHelperStatusRecord> reply;
        Reply(reply.data(), BuildStatusReply(reply, THelperRecordKind::Refused, static_cast<uint32_t>(order.Refusal)));
    } else if (order.Kind == THelperRecordKind::EndExchange) {
        EndExchange();
    } else {
        Send(order);
    }
    return true;
}

void TEchoService::Send(const THelperOrder& AOrder) {
    // The request goes out under the helper's identifier, whatever the order
    // carried, so that no order can claim the answers to another process's
    // requests.
    std::array<uint8_t, kHelperMaxMessage> request;
    const size_t length = AOrder.Message.size();
    std::memcpy(request.data(), AOrder.Message.data(), length);
    const auto message = std::span<uint8_t>(request.data(), length);
    message[4] = static_cast<uint8_t>(FIdentifier);
    message[5] = static_cast<uint8_t>(FIdentifier >> 8);
    message[2] = message[3] = 0;
    const uint16_t checksum = InternetChecksum(message);
    message[2] = static_cast<uint8_t>(checksum);
    message[3] = static_cast<uint8_t>(checksum >> 8);
    const auto sequence = static_cast<uint16_t>(message[6] | (message[7] << 8));

    if (FInFlight) EndExchange();
    int code = 0;
    const int ttl = AOrder.Ttl;
    if (setsockopt(FRaw, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) code = errno;
    // The socket's kernel filter, attached once, passes only answers to the
    // helper's identifier; the sequence and the target of the request in
    // flight are checked below (ForwardAnswers). Attaching a filter per
    // request would cost three times a whole exchange on loopback.
    if (code == 0 && !SetEchoTypeFilter(FRaw)) code = errno;
    if (code == 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        std::memcpy(&to.sin_addr, AOrder.Destination, 4);
        ssize_t sent;
        do {
            sent = sendto(FRaw, message.data(), length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0)
            code = errno;
        else if (static_cast<size_t>(sent) != length)
            code = EIO;
    }
    if (code == 0) {
        FInFlight = true;
        FSequence = sequence;
        std::memcpy(FTarget.data(), AOrder.Destination, 4);
    } else {
        EndExchange();
    }
    std::array<uint8_t, kHelperStatusRecord> reply;
    Reply(reply.data(), BuildStatusReply(reply, THelperRecordKind::Sent, static_cast<uint32_t>(code), FIdentifier));
}

void TEchoService::EndExchange() {
    FInFlight = false;
    // Nothing queues from here on, and nothing queued earlier stays.
    (void)BlockEveryIcmpType(FRaw);
    DropQueuedDatagrams(FRaw);
}

void TEchoService::ForwardAnswers() {
    std::array<uint8_t, kHelperMaxDatagram> datagram;
    for (;;) {
        const ssize_t got = recv(FRaw, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (got < 0) return;
        // The kernel filters pass only answers to the helper's own requests;
        // the decoder that judges them in the window keeps here only the
        // answer to the request in flight, from its target.
        if (!FInFlight) continue;
        const auto received = std::span<const uint8_t>(datagram.data(), static_cast<size_t>(got));
        if (DecodeDatagram(received, FIdentifier, FSequence, FTarget).Verdict == TDecodeVerdict::Skip) continue;
        std::array<uint8_t, kHelperMaxReply> reply;
        Reply(reply.data(), BuildAnswerReply(reply, received));
    }
}

void TEchoService::Reply(const uint8_t* ARecord, size_t ALength) {
    // A window that is gone shows as the channel's end in the next poll.
    ssize_t sent;
    do {
        sent = send(FChannel, ARecord, ALength, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
}
