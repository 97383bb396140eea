// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoAnswerFilter.h"

#include <linux/filter.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "EchoWire.h"

namespace {

uint32_t InNetworkOrder(uint16_t ALsbFirst) { return static_cast<uint16_t>((ALsbFirst >> 8) | (ALsbFirst << 8)); }

}  // namespace

bool AttachEchoIdentifierFilter(int AHandle, uint16_t AIdentifier) {
    // The program sees the datagram from its IP header on. Reads past the end
    // make a classic BPF program return 0, which drops the datagram. Which
    // request of ours an answer is about is the reader's to find.
    const uint32_t id = InNetworkOrder(AIdentifier);
    sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),          // 0  X = IP header length
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),           // 1  ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 4),    // 2  echo reply? else 7
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),           // 3  identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, 0, 18),  // 4  ours? else drop
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 6),           // 5  sequence (any)
        BPF_JUMP(BPF_JMP | BPF_JA, 15, 0, 0),            // 6  keep
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 3, 3, 0),    // 7  destination unreachable
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 4, 2, 0),    // 8  source quench
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 11, 1, 0),   // 9  time exceeded
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 12, 0, 12),  // 10 parameter problem, else drop
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 17),          // 11 quoted protocol
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 10),   // 12 ICMP? else drop
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8),           // 13 quoted header length...
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x0F),       // 14
        BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),          // 15
        BPF_STMT(BPF_ALU | BPF_ADD | BPF_X, 0),          // 16
        BPF_STMT(BPF_MISC | BPF_TAX, 0),                 // 17 ...so X + 8 is the quoted request
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8),           // 18 quoted type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8, 0, 3),    // 19 echo request? else drop
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 12),          // 20 quoted identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, 0, 1),   // 21 ours: keep, else drop
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),               // 22 keep
        BPF_STMT(BPF_RET | BPF_K, 0),                    // 23 drop
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return setsockopt(AHandle, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

void DropQueuedDatagrams(int AHandle) {
    uint8_t stale[EchoWire::kReceiveAreaSize];
    while (recv(AHandle, stale, sizeof stale, MSG_DONTWAIT) >= 0) {
    }
}

bool SetEchoTypeFilter(int AHandle) {
    icmp_filter filter{};
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
                    (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
    return setsockopt(AHandle, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool BlockEveryIcmpType(int AHandle) {
    icmp_filter filter{};
    filter.data = ~0u;
    return setsockopt(AHandle, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool SetEcho6TypeFilter(int AHandle) {
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(EchoWire::kEchoReply6, &filter);
    ICMP6_FILTER_SETPASS(EchoWire::kDestinationUnreachable6, &filter);
    ICMP6_FILTER_SETPASS(EchoWire::kTimeExceeded6, &filter);
    ICMP6_FILTER_SETPASS(EchoWire::kParameterProblem6, &filter);
    return setsockopt(AHandle, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

bool BlockEveryIcmp6Type(int AHandle) {
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    return setsockopt(AHandle, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}
