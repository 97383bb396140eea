// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ReceiveTime.h"

#include <cerrno>
#include <cstring>

namespace {

int64_t Nanoseconds(const timespec& ATime) {
    return static_cast<int64_t>(ATime.tv_sec) * 1'000'000'000 + ATime.tv_nsec;
}

int64_t Now(clockid_t AClock) {
    timespec now{};
    clock_gettime(AClock, &now);
    return Nanoseconds(now);
}

}  // namespace

int EnableReceiveTimes(int AHandle) {
    const int on = 1;
    return setsockopt(AHandle, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0 ? 0 : errno;
}

int64_t ReceiveTimeOf(msghdr& AMessage) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS || c->cmsg_len < CMSG_LEN(sizeof(timespec)))
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        return MonotonicOfRealtime(Nanoseconds(stamp), Now(CLOCK_REALTIME), Now(CLOCK_MONOTONIC));
    }
    return 0;
}
