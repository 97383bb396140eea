#include "IdSocketHandle.h"

#include "IdException.h"
#include "IdStack.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Types that can be about an echo request of ours: echo reply, destination
// unreachable, time exceeded and parameter problem. The decoder still checks
// every datagram; the filter only spares it the host's other ICMP traffic.
void InstallEchoFilter(int AHandle) {
    icmp_filter filter{};
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_TIME_EXCEEDED) |
                    (1u << ICMP_PARAMETERPROB));
    // Best effort: without the filter the decoder skips the extra traffic.
    (void)setsockopt(AHandle, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
}

int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TIdSocketHandle::~TIdSocketHandle() { ShutAndClose(); }

void TIdSocketHandle::OpenSocket(int ASocketType, int AProtocol) {
    ShutAndClose();
    const int handle = socket(AF_INET, ASocketType | SOCK_CLOEXEC, AProtocol);
    if (handle < 0) throw EIdInvalidSocket();
    FHandle = handle;
    if (ASocketType == SOCK_RAW && AProtocol == IPPROTO_ICMP) InstallEchoFilter(FHandle);
}

void TIdSocketHandle::SetIpTtl(int AValue) {
    TIdStack::CheckSocketResult(setsockopt(FHandle, IPPROTO_IP, IP_TTL, &AValue, sizeof AValue));
}

void TIdSocketHandle::SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(APort));
    uint8_t bytes[4];
    if (!TIdStack::ParseIpv4(AAddress, bytes)) {
        errno = EDESTADDRREQ;
        TIdStack::CheckSocketResult(-1);
    }
    std::memcpy(&to.sin_addr, bytes, 4);
    ssize_t sent;
    do {
        sent = sendto(FHandle, ABuffer, static_cast<size_t>(ALength), 0, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno == EMSGSIZE) throw EIdPackageSizeTooBig();
    TIdStack::CheckSocketResult(sent < 0 ? -1 : 0);
    if (sent < ALength) throw EIdNotAllBytesSent();
}

bool TIdSocketHandle::WaitReadable(int AMilliseconds) {
    if (FHandle < 0) return false;
    pollfd entry{FHandle, POLLIN, 0};
    const bool unlimited = AMilliseconds == -2 || AMilliseconds < 0;
    const int64_t deadline = MonotonicMs() + (unlimited ? 0 : AMilliseconds);
    for (;;) {
        int wait = -1;
        if (!unlimited) {
            const int64_t left = deadline - MonotonicMs();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = poll(&entry, 1, wait);
        // An error condition counts as readable: the receive then reports it.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

int TIdSocketHandle::ReceiveDatagram(uint8_t* ABuffer, int ALength) {
    ssize_t got;
    do {
        got = recv(FHandle, ABuffer, static_cast<size_t>(ALength), 0);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

void TIdSocketHandle::ShutAndClose() {
    if (FHandle < 0) return;
    const int handle = FHandle;
    FHandle = -1;
    (void)shutdown(handle, SHUT_WR);
    (void)close(handle);
}
