#include "IdSocketHandle.h"

#include "EchoAnswerFilter.h"
#include "IdException.h"
#include "IdStack.h"
#include "PingSocketView.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Types that can be about an echo request of ours: echo reply, destination
// unreachable, source quench, time exceeded and parameter problem. The decoder
// still checks every datagram; the filter only spares it the host's other ICMP
// traffic.
void InstallEchoFilter(int AHandle) {
    icmp_filter filter{};
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
                    (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
    // Best effort: without the filter the decoder skips the extra traffic.
    (void)setsockopt(AHandle, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
}

// Options that give a ping socket what a raw socket would: the TTL of every
// reply, and the ICMP errors about our requests.
void EnableReplyDetails(int AHandle) {
    const int on = 1;
    (void)setsockopt(AHandle, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    (void)setsockopt(AHandle, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

uint8_t TtlFrom(msghdr& AMessage, uint8_t AFallback) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            return static_cast<uint8_t>(ttl);
        }
    }
    return AFallback;
}

// One recvmsg with room for the data, the peer's address and ancillary data.
template <size_t DataSize, size_t ControlSize>
struct TMessage {
    uint8_t Data[DataSize];
    sockaddr_in Peer{};
    alignas(cmsghdr) char Control[ControlSize];
    iovec Part{Data, DataSize};
    msghdr Header{};

    ssize_t Receive(int AHandle, int AFlags) {
        Header.msg_name = &Peer;
        Header.msg_namelen = sizeof Peer;
        Header.msg_iov = &Part;
        Header.msg_iovlen = 1;
        Header.msg_control = Control;
        Header.msg_controllen = sizeof Control;
        // A datagram longer than the room is cut short (MSG_TRUNC is not asked for).
        return recvmsg(AHandle, &Header, AFlags);
    }
};

// A dotted IPv4 address and port; raises EIdSocketError for other text.
sockaddr_in SocketAddress(const std::string& AAddress, int APort) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(APort));
    uint8_t bytes[4];
    if (!TIdStack::ParseIpv4(AAddress, bytes)) {
        errno = EDESTADDRREQ;
        TIdStack::CheckSocketResult(-1);
    }
    std::memcpy(&to.sin_addr, bytes, 4);
    return to;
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
    const bool rawIcmp = ASocketType == SOCK_RAW && AProtocol == IPPROTO_ICMP;
    int handle = socket(AF_INET, ASocketType | SOCK_CLOEXEC, AProtocol);
    if (handle < 0 && rawIcmp && (errno == EPERM || errno == EACCES)) {
        handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (handle >= 0) {
            FDatagram = true;
            EnableReplyDetails(handle);
        }
    }
    if (handle < 0) throw EIdInvalidSocket();
    FHandle = handle;
    if (rawIcmp && !FDatagram) InstallEchoFilter(FHandle);
}

std::optional<uint16_t> TIdSocketHandle::EchoIdentifier() const {
    if (!FDatagram || FHandle < 0) return std::nullopt;
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (getsockname(FHandle, reinterpret_cast<sockaddr*>(&self), &length) != 0) return std::nullopt;
    // The kernel writes the port's bytes as they stand into the identifier
    // field; give them in the order the request layout reads them.
    uint8_t bytes[2];
    std::memcpy(bytes, &self.sin_port, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void TIdSocketHandle::KeepOnlyEchoAnswers(uint16_t AIdentifier, uint16_t ASequence) {
    if (FHandle < 0 || FDatagram) return;
    // Nothing queued before the request leaves can answer it.
    DropQueuedDatagrams(FHandle);
    FAnswerIdentifier = AIdentifier;
    FAnswerSequence = ASequence;
    FAnswerFilterDue = true;
    FAnswerFilterLooked = false;
}

TIcmpAccess TIdSocketHandle::ProbeIcmpAccess() {
    TIdSocketHandle probe;
    try {
        probe.OpenSocket(SOCK_RAW, IPPROTO_ICMP);
    } catch (const EIdInvalidSocket&) {
        return TIcmpAccess::None;
    }
    return probe.IsDatagram() ? TIcmpAccess::Datagram : TIcmpAccess::Raw;
}

void TIdSocketHandle::SetIpTtl(int AValue) {
    TIdStack::CheckSocketResult(setsockopt(FHandle, IPPROTO_IP, IP_TTL, &AValue, sizeof AValue));
}

void TIdSocketHandle::ConnectTo(const std::string& AAddress, int APort) {
    const sockaddr_in to = SocketAddress(AAddress, APort);
    int result;
    do {
        result = connect(FHandle, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (result < 0 && errno == EINTR);
    TIdStack::CheckSocketResult(result < 0 ? -1 : 0);
}

void TIdSocketHandle::SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength) {
    const sockaddr_in to = SocketAddress(AAddress, APort);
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
        if (FAnswerFilterDue && wait != 0) {
            // The first wait looks before it pays for the filter: on loopback
            // the answer is queued already. A wait that would block, or any
            // later wait (something else came first), attaches it.
            const bool firstLook = !FAnswerFilterLooked;
            FAnswerFilterLooked = true;
            if (firstLook && poll(&entry, 1, 0) > 0) {
                FErrorQueued = (entry.revents & POLLERR) != 0;
                return true;
            }
            FAnswerFilterDue = false;
            (void)AttachEchoAnswerFilter(FHandle, FAnswerIdentifier, FAnswerSequence);
        }
        const int ready = poll(&entry, 1, wait);
        // An error condition counts as readable: the receive then reports it.
        if (ready > 0) {
            FErrorQueued = (entry.revents & POLLERR) != 0;
            return true;
        }
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

int TIdSocketHandle::ReceiveDatagram(uint8_t* ABuffer, int ALength) {
    if (FDatagram) return ReceiveFromPingSocket(ABuffer, ALength);
    ssize_t got;
    do {
        got = recv(FHandle, ABuffer, static_cast<size_t>(ALength), 0);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

int TIdSocketHandle::ReceiveFromPingSocket(uint8_t* ABuffer, int ALength) {
    // An error report the wait saw comes first: while it waits, a plain
    // receive would fail with its error code instead of reading it.
    if (FErrorQueued) {
        FErrorQueued = false;
        const int error = ReceivePingError(ABuffer, ALength);
        if (error != 0) return error;
    }

    TMessage<1024, CMSG_SPACE(sizeof(int)) * 2> received;
    ssize_t got;
    do {
        got = received.Receive(FHandle, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // A report that came in after the wait fails the receive: read it.
        const int code = errno;
        const int error = ReceivePingError(ABuffer, ALength);
        errno = code;
        return error != 0 ? error : -1;
    }
    uint8_t source[4];
    std::memcpy(source, &received.Peer.sin_addr, 4);
    return static_cast<int>(ComposeReceivedDatagram(ABuffer, static_cast<size_t>(ALength), source,
                                                    TtlFrom(received.Header, 0), received.Data,
                                                    static_cast<size_t>(got)));
}

// Reads one report from the error queue into ABuffer as an ICMP error
// datagram. 0 when the queue is empty; a bare IP header (which no reader takes
// for an answer) for a report that did not come from the network.
int TIdSocketHandle::ReceivePingError(uint8_t* ABuffer, int ALength) {
    // The peer of an error report is the target of the request it is about.
    TMessage<576, 512> received;
    const ssize_t got = received.Receive(FHandle, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < 0) return 0;
    msghdr& message = received.Header;

    const sock_extended_err* report = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
            report = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    const uint8_t none[4] = {0, 0, 0, 0};
    if (!report || report->ee_origin != SO_EE_ORIGIN_ICMP)
        return static_cast<int>(ComposeReceivedDatagram(ABuffer, static_cast<size_t>(ALength), none, 0, nullptr, 0));

    uint8_t offender[4] = {0, 0, 0, 0};
    const auto* from = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(report));
    if (from->sin_family == AF_INET) std::memcpy(offender, &from->sin_addr, 4);
    uint8_t destination[4];
    std::memcpy(destination, &received.Peer.sin_addr, 4);
    // The request left from the address the socket is bound to (once
    // connected, the one the route chose); unknown otherwise.
    uint8_t source[4] = {0, 0, 0, 0};
    sockaddr_in self{};
    socklen_t selfLength = sizeof self;
    if (getsockname(FHandle, reinterpret_cast<sockaddr*>(&self), &selfLength) == 0)
        std::memcpy(source, &self.sin_addr, 4);
    return static_cast<int>(ComposeErrorDatagram(ABuffer, static_cast<size_t>(ALength), offender,
                                                 TtlFrom(message, 0), report->ee_type, report->ee_code,
                                                 report->ee_info, source, destination, received.Data,
                                                 static_cast<size_t>(got)));
}

void TIdSocketHandle::ShutAndClose() {
    FDatagram = false;
    FErrorQueued = false;
    FAnswerFilterDue = false;
    if (FHandle < 0) return;
    const int handle = FHandle;
    FHandle = -1;
    (void)close(handle);
}
