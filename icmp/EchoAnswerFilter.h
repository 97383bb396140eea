// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// Reads and drops every datagram queued on the socket, without waiting.
void DropQueuedDatagrams(int AHandle);

// Kernel ICMP_FILTER for a raw ICMP socket: only the types that can be about
// an echo request of ours (echo reply, destination unreachable, source quench,
// time exceeded, parameter problem). The decoder still checks every datagram;
// the filter only spares it the host's other ICMP traffic. False when the
// kernel refused it.
bool SetEchoTypeFilter(int AHandle);

// Lets a raw ICMP socket queue only what can answer an echo request with
// AIdentifier (given as the request stores it, least significant byte first):
// an echo reply with it, or an error (destination unreachable, source quench,
// time exceeded, parameter problem) quoting such a request. A raw socket hears
// all of the host's ICMP traffic; without this a flood of it can fill the
// socket's queue and push the answer out. Attached once for the life of a
// socket. What was queued before the filter took hold stays. False when the
// kernel refused the filter (the reader then still skips what is not an
// answer).
bool AttachEchoIdentifierFilter(int AHandle, uint16_t AIdentifier);

// Kernel ICMP_FILTER that passes no ICMP type below 32 (ICMP_FILTER cannot
// name the others; the answer filters drop them). A cheap switch: the helper's
// socket queues nothing between exchanges and gets SetEchoTypeFilter for each.
bool BlockEveryIcmpType(int AHandle);

// ICMP6_FILTER for a raw ICMPv6 socket: only the types that can be about an
// echo request of ours (echo reply, destination unreachable, time exceeded,
// parameter problem), so that neighbour discovery and the rest never queue.
// False when the kernel refused it.
bool SetEcho6TypeFilter(int AHandle);

// ICMP6_FILTER that passes no ICMPv6 type: the IPv6 socket's switch, as
// BlockEveryIcmpType is the IPv4 one's.
bool BlockEveryIcmp6Type(int AHandle);
