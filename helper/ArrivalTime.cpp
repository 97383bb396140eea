// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ArrivalTime.h"

#include <sys/socket.h>

bool AskArrivalTimes(int ASocket) {
    const int on = 1;
    return setsockopt(ASocket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}
