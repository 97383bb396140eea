// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// When a datagram reached this machine, as the kernel stamped it on receipt:
// a reader that comes late still knows when it came.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/socket.h>

#include "IdSocketHandle.h"

// Room in a receive's control data for the stamp.
constexpr size_t kReceiveTimeControl = CMSG_SPACE(sizeof(timespec));

// Asks the kernel to stamp every datagram the socket receives
// (SO_TIMESTAMPNS); 0, or the errno of the refusal.
int EnableReceiveTimes(TIdSocketHandle& ASocket);
// The monotonic time (see MonotonicNs) of the stamp in a received message's
// control data; 0 when it carries none.
int64_t ReceiveTimeOf(msghdr& AMessage);
