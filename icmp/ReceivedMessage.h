// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// One recvmsg with room for the data, the peer's address and what the kernel
// tells beside them (ancillary data), and the readings of that which IPv4 and
// IPv6 sockets share.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "IdSocketHandle.h"

template <typename TPeer, size_t DataSize, size_t ControlSize>
struct TReceivedMessage {
    uint8_t Data[DataSize];
    TPeer Peer{};
    alignas(cmsghdr) char Control[ControlSize];
    iovec Part{Data, DataSize};
    msghdr Header{};

    ssize_t Receive(TIdSocketHandle& ASocket, int AFlags) {
        Header.msg_name = &Peer;
        Header.msg_namelen = sizeof Peer;
        Header.msg_iov = &Part;
        Header.msg_iovlen = 1;
        Header.msg_control = Control;
        Header.msg_controllen = sizeof Control;
        // A datagram longer than the room is cut short (MSG_TRUNC is not asked for).
        return ASocket.ReceiveMessage(Header, AFlags);
    }
};

// The hop limit an IPv6 datagram arrived with, from its control data
// (IPV6_RECVHOPLIMIT); 0 when it carries none.
inline uint8_t HopLimitOf(msghdr& AMessage) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level != IPPROTO_IPV6 || c->cmsg_type != IPV6_HOPLIMIT) continue;
        int hops = 0;
        std::memcpy(&hops, CMSG_DATA(c), sizeof hops);
        return static_cast<uint8_t>(hops);
    }
    return 0;
}
