// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// One socket descriptor, owned: the destructor closes it. Each operation is one
// system call; a failure's errno is captured at once and raised or returned.
// What an ICMP socket's datagrams mean is the echo code's business
// (icmp/EchoTransport.h).
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

class TIdSocketHandle {
public:
    TIdSocketHandle() = default;
    ~TIdSocketHandle();
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    // Opens an IPv4 socket of the given type (SOCK_RAW...) and protocol.
    // Raises EIdInvalidSocket.
    void OpenSocket(int ASocketType, int AProtocol);
    // The same without raising: 0, or the errno of the failure.
    int TryOpenSocket(int ASocketType, int AProtocol);
    // The same for an IPv6 socket.
    int TryOpenSocket6(int ASocketType, int AProtocol);
    // Takes over an open descriptor (one end of a socket pair).
    void Adopt(int AHandle);
    // IP_TTL for datagrams sent on this socket. Raises EIdSocketError.
    void SetIpTtl(int AValue);
    // IPV6_UNICAST_HOPS, the hop limit of an IPv6 socket. Raises EIdSocketError.
    void SetHopLimit(int AValue);
    // setsockopt; 0, or the errno of the failure.
    int SetOption(int ALevel, int AName, const void* AValue, socklen_t ALength);
    // Sends ABuffer as one datagram to an IPv4 address given as four bytes in
    // network order, and a port. Raises EIdPackageSizeTooBig, EIdSocketError
    // or EIdNotAllBytesSent.
    void SendDatagramTo(const uint8_t AAddress[4], int APort, const uint8_t* ABuffer, int ALength);
    // The same to an IPv6 address (16 bytes in network order) in the zone
    // whose interface index is AScope (0: none).
    void SendDatagramTo6(const uint8_t AAddress[16], uint32_t AScope, const uint8_t* ABuffer, int ALength);
    // Sends ABuffer as one record on a connected socket, never raising SIGPIPE;
    // AFlags adds send flags (MSG_DONTWAIT). Its length, or -1 (errno set).
    ssize_t SendRecord(const uint8_t* ABuffer, size_t ALength, int AFlags = 0);
    // True when a datagram can be read within the limit; 0 polls once, -2
    // waits without limit. A failed wait is reported as false.
    bool WaitReadable(int AMilliseconds);
    // The same wait, for AEvents (POLLIN, POLLOUT...), giving poll's events
    // (those asked for, POLLERR, POLLHUP...), 0 when the limit ran out or the
    // wait failed.
    short WaitEvents(int AMilliseconds, short AEvents = POLLIN);
    // One datagram (for a raw IPv4 socket IP header first), cut at ALength;
    // AFlags adds receive flags (MSG_DONTWAIT). Its length, or -1 (errno set).
    int ReceiveDatagram(uint8_t* ABuffer, int ALength, int AFlags = 0);
    // recvmsg with AFlags; its result, -1 with errno set.
    ssize_t ReceiveMessage(msghdr& AMessage, int AFlags);
    // The port (or ICMP identifier) the socket is bound to, as the kernel
    // stores it (network order); -1 when it cannot be read.
    int LocalPort() const;
    // The same for an IPv6 socket.
    int LocalPort6() const;
    // The IPv4 address the socket is bound to (once connected, the one the
    // route chose); false when it cannot be read.
    bool LocalAddress(uint8_t AAddress[4]) const;
    // Reads and clears the socket's pending error (SO_ERROR): 0 when there
    // was none.
    int TakePendingError();
    // Closes; nothing when closed. (Shutting a raw or datagram socket down
    // first would change nothing: close alone ends it.)
    void ShutAndClose();

    bool IsOpen() const noexcept { return FHandle >= 0; }
    int Handle() const noexcept { return FHandle; }

private:
    // One datagram to ATo; raises as SendDatagramTo does.
    void SendTo(const sockaddr* ATo, socklen_t AToLength, const uint8_t* ABuffer, int ALength);

    int FHandle = -1;
};
