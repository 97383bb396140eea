// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The helper's main loop: takes orders from the channel as fast as its rate
// ceiling allows, sends each echo request on the raw socket of its family, and
// replies once about each: the one datagram that answers it with the time it
// arrived, a time-out at its deadline, or why it was not sent. One table of
// requests in flight and one rate ceiling cover both families.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>
#include <sys/uio.h>

#include "HelperRecord.h"
#include "OrderRate.h"
#include "RequestTable.h"

// One of the helper's raw sockets, IPv4 or IPv6.
struct TEchoSocket {
    int Handle = -1;
    int OpenError = 0;  // without a socket: socket()'s errno, what its orders fail with
    int Hops = -1;      // the TTL or hop limit it sends with; -1 until the first order sets it
    // It passes the types that can answer a request (from the first request
    // on) until the helper has been idle for a while; then it is blocked and
    // emptied again (Quiet).
    bool Open = false;
};

class TEchoService {
public:
    // AChannel: the window's end of the socket pair; ARaw: the raw ICMP
    // socket, with the identifier filter attached, receive stamps on, and
    // every ICMP type blocked: passing nothing yet. ARaw6: the raw ICMPv6
    // socket likewise (hop limits and receive stamps on, every type blocked),
    // or none with the errno it could not be opened with.
    TEchoService(int AChannel, int ARaw, TEchoSocket ARaw6, uint16_t AIdentifier);
    // Runs until the channel closes, is half-closed or fails; the exit status.
    int Run();

    // Orders read from the channel, and datagrams from the raw socket, with
    // one system call: as many as are queued, up to these.
    static constexpr unsigned kOrderBatch = 32;
    static constexpr unsigned kDatagramBatch = 16;

private:
    void TakeOrders();
    bool ChannelEnded() const;
    void Serve(const THelperOrder& AOrder);
    // True when a zone is 0 or names one of the host's interfaces.
    bool ZoneExists(uint32_t AZone) const;
    // The send itself: 0, or the errno of what failed.
    int Send(const THelperOrder& AOrder, std::span<const uint8_t> AMessage);
    void ForwardAnswers();
    void ForwardAnswers6();
    // One datagram read with AMessage, which carries the kernel's receive
    // stamp (the time of an answer; read only for one). AScope: an IPv6
    // source's zone.
    void Forward(std::span<const uint8_t> ADatagram, msghdr& AMessage, uint32_t AScope = 0);
    void ExpireDue(int64_t ANowNs);
    // The request is answered or given up: its entry goes.
    void Settled(uint16_t ASequence);
    void Quiet();
    void Status(THelperRecordKind AKind, uint32_t ACode, uint16_t ASequence);
    void Reply(const uint8_t* ARecord, size_t ALength);

    int FChannel;
    TEchoSocket FRaw;
    TEchoSocket FRaw6;
    uint16_t FIdentifier;  // put into every request, LSB first like the client's
    bool FGone = false;    // the window's end is closed or failed
    int64_t FQuietAt = 0;  // when the open sockets are blocked again, once nothing is in flight
    TOrderRate FRate;
    TRequestTable FInFlight;

    // What one recvmmsg fills.
    template <unsigned ACount, size_t ASize, size_t AControl>
    struct TBatch {
        std::array<std::array<uint8_t, ASize>, ACount> Bytes;
        std::array<iovec, ACount> Parts;
        std::array<mmsghdr, ACount> Headers;
        alignas(cmsghdr) std::array<std::array<uint8_t, AControl>, ACount> Control;
        // Ready for up to ACount messages; the headers the call takes.
        mmsghdr* Prepare() {
            for (unsigned i = 0; i < ACount; ++i) {
                Parts[i] = {Bytes[i].data(), ASize};
                Headers[i] = {};
                Headers[i].msg_hdr.msg_iov = &Parts[i];
                Headers[i].msg_hdr.msg_iovlen = 1;
                if (AControl > 0) {
                    Headers[i].msg_hdr.msg_control = Control[i].data();
                    Headers[i].msg_hdr.msg_controllen = AControl;
                }
            }
            return Headers.data();
        }
        std::span<const uint8_t> Message(unsigned AIndex) const {
            return {Bytes[AIndex].data(), std::min<size_t>(Headers[AIndex].msg_len, ASize)};
        }
    };
    TBatch<kOrderBatch, kHelperMaxOrder, 0> FOrders;
    TBatch<kDatagramBatch, kHelperMaxDatagram, CMSG_SPACE(sizeof(timespec))> FDatagrams;
    // What one IPv6 read fills: the message, its source with its zone, its
    // hop limit and stamp; then the datagram made up of them.
    struct TRead6 {
        std::array<uint8_t, kHelperMaxDatagram - EchoWire::kIp6Header> Message;
        sockaddr_in6 Source;
        alignas(cmsghdr) std::array<uint8_t, CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(timespec))> Control;
        std::array<uint8_t, kHelperMaxDatagram> Datagram;
    } FRead6{};
};
