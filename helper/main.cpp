// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// quorvane-icmp-helper: sends ICMP and ICMPv6 echo requests for the
// unprivileged window.
// Started by the window's process with one end of a SOCK_SEQPACKET socket pair
// as its standard input and nothing else open; it ends when that channel
// closes. It reads no environment, locale, configuration or file.
#include <array>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoAnswerFilter.h"
#include "EchoService.h"
#include "HelperRecord.h"
#include "Privileges.h"
#include "ReceiveTime.h"

namespace {

constexpr int kChannel = 0;

// The identifier in every request the helper sends, for its whole life. The
// kernel never gives 0 to a ping socket (it skips 0 when it picks one), so the
// echo replies and ICMP errors our requests draw can reach no one's ping
// socket; and no user can steer a constant, as one could steer a process id
// to match another's ping socket. Every user's helper sends under 0: what
// tells their answers apart is what the request carries (its tick, the
// window's per-request secret) and its target, which the helper checks
// before it hands a datagram over.
constexpr uint16_t kHelperIdentifier = 0;

// True when AHandle is a local sequenced-packet socket, as only the window's
// process hands over.
bool IsChannel(int AHandle) {
    int domain = 0;
    int type = 0;
    socklen_t length = sizeof domain;
    if (getsockopt(AHandle, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
    length = sizeof type;
    if (getsockopt(AHandle, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return false;
    return domain == AF_UNIX && type == SOCK_SEQPACKET;
}

void SayReady(int ACode, uint16_t AIdentifier = 0) {
    std::array<uint8_t, kHelperStatusRecord> record;
    (void)send(kChannel, record.data(),
               BuildStatusReply(record, THelperRecordKind::Ready, static_cast<uint32_t>(ACode), AIdentifier),
               MSG_NOSIGNAL);
}

// The IPv6 socket as the loop takes it: nothing passes until the first IPv6
// request; what arrives comes with its hop limit and receive stamp.
TEchoSocket OpenIcmp6Socket() {
    TEchoSocket socket;
    socket.Handle = OpenRawIcmpSocket(AF_INET6);
    if (socket.Handle < 0) {
        socket.OpenError = errno;
        return socket;
    }
    const int on = 1;
    (void)BlockEveryIcmp6Type(socket.Handle);
    (void)setsockopt(socket.Handle, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
    (void)EnableReceiveTimes(socket.Handle);
    return socket;
}

}  // namespace

int main() {
    if (!IsChannel(kChannel)) {
        std::fputs("usage: quorvane-icmp-helper is started by quorvane, with its channel as standard input\n", stderr);
        return 2;
    }
    // Whatever else was inherited (the C library opens /dev/null on missing
    // standard descriptors of a program with capabilities) is closed.
    (void)close_range(1, ~0u, 0);
    if (!ForbidNewPrivileges()) {
        SayReady(errno);
        return 1;
    }
    const int raw = OpenRawIcmpSocket(AF_INET);
    const int openError = raw < 0 ? errno : 0;
    if (raw >= 0) {
        // Nothing queues until the first request is in flight; from then on
        // only what is about the helper's own requests can (see TEchoService).
        (void)BlockEveryIcmpType(raw);
        (void)AttachEchoIdentifierFilter(raw, kHelperIdentifier);
        // The kernel's receive time of every datagram: an answer counts from
        // when it arrived, not from when this loop got round to it.
        (void)EnableReceiveTimes(raw);
    }
    // One more socket while the capability is there. Without it (IPv6 off
    // in the kernel) the helper serves IPv4, and IPv6 orders fail.
    const TEchoSocket raw6 = OpenIcmp6Socket();
    if (!DropAllCapabilities()) {
        SayReady(ENOTSUP);
        return 1;
    }
    if (raw < 0) {
        SayReady(openError);
        return 1;
    }
    if (!AllowOnlyEchoCalls()) {
        SayReady(ENOTSUP);
        return 1;
    }
    DropQueuedDatagrams(raw);
    if (raw6.Handle >= 0) DropQueuedDatagrams(raw6.Handle);
    SayReady(0, kHelperIdentifier);
    // Static: the table of requests in flight is a few hundred kilobytes.
    static TEchoService service(kChannel, raw, raw6, kHelperIdentifier);
    return service.Run();
}
