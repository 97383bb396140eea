// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The helper's main loop: takes orders from the channel as fast as its rate
// ceiling allows, sends each echo request on the raw socket, and replies once
// about each: the one datagram that answers it with the time it arrived, a
// time-out at its deadline, or why it was not sent.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <sys/socket.h>
#include <sys/uio.h>

#include "HelperRecord.h"
#include "OrderRate.h"
#include "RequestTable.h"

class TEchoService {
public:
    // AChannel: the window's end of the socket pair; ARaw: the raw ICMP
    // socket, with the identifier filter attached, receive stamps on, and
    // every ICMP type blocked: passing nothing yet.
    TEchoService(int AChannel, int ARaw, uint16_t AIdentifier);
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
    // The send itself: 0, or the errno of what failed.
    int Send(const THelperOrder& AOrder, std::span<const uint8_t> AMessage);
    void ForwardAnswers();
    // One datagram read with AMessage, which carries the kernel's receive
    // stamp (the time of an answer; read only for one).
    void Forward(std::span<const uint8_t> ADatagram, msghdr& AMessage);
    void ExpireDue(int64_t ANowNs);
    // The request is answered or given up: its entry goes.
    void Settled(uint16_t ASequence);
    void Quiet();
    void Status(THelperRecordKind AKind, uint32_t ACode, uint16_t ASequence);
    void Reply(const uint8_t* ARecord, size_t ALength);

    int FChannel;
    int FRaw;
    uint16_t FIdentifier;  // put into every request, LSB first like the client's
    int FTtl = -1;         // the raw socket's IP_TTL; -1 until the first order sets it
    bool FGone = false;    // the window's end is closed or failed
    // The socket passes the types that can answer a request (from the first
    // request on) until it has been idle for a while; then it is blocked and
    // emptied again (Quiet), at FQuietAt.
    bool FOpen = false;
    int64_t FQuietAt = 0;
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
};
