// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdSocketHandle.h"

#include "IdException.h"
#include "IdStack.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace {

int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TIdSocketHandle::~TIdSocketHandle() { ShutAndClose(); }

void TIdSocketHandle::OpenSocket(int ASocketType, int AProtocol) {
    if (TryOpenSocket(ASocketType, AProtocol) != 0) throw EIdInvalidSocket();
}

int TIdSocketHandle::TryOpenSocket(int ASocketType, int AProtocol) {
    ShutAndClose();
    const int handle = socket(AF_INET, ASocketType | SOCK_CLOEXEC, AProtocol);
    if (handle < 0) return errno;
    FHandle = handle;
    return 0;
}

int TIdSocketHandle::TryOpenSocket6(int ASocketType, int AProtocol) {
    ShutAndClose();
    const int handle = socket(AF_INET6, ASocketType | SOCK_CLOEXEC, AProtocol);
    if (handle < 0) return errno;
    FHandle = handle;
    return 0;
}

void TIdSocketHandle::Adopt(int AHandle) {
    ShutAndClose();
    FHandle = AHandle;
}

void TIdSocketHandle::SetIpTtl(int AValue) {
    TIdStack::CheckSocketResult(setsockopt(FHandle, IPPROTO_IP, IP_TTL, &AValue, sizeof AValue));
}

void TIdSocketHandle::SetHopLimit(int AValue) {
    TIdStack::CheckSocketResult(setsockopt(FHandle, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &AValue, sizeof AValue));
}

int TIdSocketHandle::SetOption(int ALevel, int AName, const void* AValue, socklen_t ALength) {
    return setsockopt(FHandle, ALevel, AName, AValue, ALength) == 0 ? 0 : errno;
}

void TIdSocketHandle::SendDatagramTo(const uint8_t AAddress[4], int APort, const uint8_t* ABuffer, int ALength) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(APort));
    std::memcpy(&to.sin_addr, AAddress, 4);
    SendTo(reinterpret_cast<const sockaddr*>(&to), sizeof to, ABuffer, ALength);
}

void TIdSocketHandle::SendDatagramTo6(const uint8_t AAddress[16], uint32_t AScope, const uint8_t* ABuffer,
                                      int ALength) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, AAddress, 16);
    to.sin6_scope_id = AScope;
    SendTo(reinterpret_cast<const sockaddr*>(&to), sizeof to, ABuffer, ALength);
}

void TIdSocketHandle::SendTo(const sockaddr* ATo, socklen_t AToLength, const uint8_t* ABuffer, int ALength) {
    ssize_t sent;
    do {
        sent = sendto(FHandle, ABuffer, static_cast<size_t>(ALength), 0, ATo, AToLength);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno == EMSGSIZE) throw EIdPackageSizeTooBig();
    TIdStack::CheckSocketResult(sent < 0 ? -1 : 0);
    if (sent < ALength) throw EIdNotAllBytesSent();
}

ssize_t TIdSocketHandle::SendRecord(const uint8_t* ABuffer, size_t ALength, int AFlags) {
    ssize_t sent;
    do {
        sent = send(FHandle, ABuffer, ALength, MSG_NOSIGNAL | AFlags);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

bool TIdSocketHandle::WaitReadable(int AMilliseconds) { return WaitEvents(AMilliseconds) != 0; }

short TIdSocketHandle::WaitEvents(int AMilliseconds, short AEvents) {
    if (FHandle < 0) return 0;
    pollfd entry{FHandle, AEvents, 0};
    const bool unlimited = AMilliseconds < 0;
    const int64_t deadline = MonotonicMs() + (unlimited ? 0 : AMilliseconds);
    for (;;) {
        int wait = -1;
        if (!unlimited) {
            const int64_t left = deadline - MonotonicMs();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = poll(&entry, 1, wait);
        // An error condition counts as readable: the receive then reports it.
        if (ready > 0) return entry.revents;
        if (ready == 0 || errno != EINTR) return 0;
    }
}

int TIdSocketHandle::ReceiveDatagram(uint8_t* ABuffer, int ALength, int AFlags) {
    ssize_t got;
    do {
        got = recv(FHandle, ABuffer, static_cast<size_t>(ALength), AFlags);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

ssize_t TIdSocketHandle::ReceiveMessage(msghdr& AMessage, int AFlags) {
    ssize_t got;
    do {
        got = recvmsg(FHandle, &AMessage, AFlags);
    } while (got < 0 && errno == EINTR);
    return got;
}

int TIdSocketHandle::LocalPort() const {
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (getsockname(FHandle, reinterpret_cast<sockaddr*>(&self), &length) != 0) return -1;
    return self.sin_port;
}

int TIdSocketHandle::LocalPort6() const {
    sockaddr_in6 self{};
    socklen_t length = sizeof self;
    if (getsockname(FHandle, reinterpret_cast<sockaddr*>(&self), &length) != 0) return -1;
    return self.sin6_port;
}

bool TIdSocketHandle::LocalAddress(uint8_t AAddress[4]) const {
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (getsockname(FHandle, reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
    std::memcpy(AAddress, &self.sin_addr, 4);
    return true;
}

int TIdSocketHandle::TakePendingError() {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(FHandle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

void TIdSocketHandle::ShutAndClose() {
    if (FHandle < 0) return;
    const int handle = FHandle;
    FHandle = -1;
    (void)close(handle);
}
