// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ReceiveTime.h"

#include <cstring>

#include "IdClock.h"

int EnableReceiveTimes(TIdSocketHandle& ASocket) {
    const int on = 1;
    return ASocket.SetOption(SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

int64_t ReceiveTimeOf(msghdr& AMessage) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        return MonotonicFromRealtimeNs(static_cast<int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec);
    }
    return 0;
}
