// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PairRoundTrip.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "HelperRecord.h"
#include "Samples.h"

namespace {

// An order with a 52-byte echo request, and the answer with its reply under a
// 20-byte IP header.
constexpr size_t kOrderSize = kHelperOrderHeader + 52;
constexpr size_t kAnswerSize = kHelperAnswerHeader + 20 + 52;

[[noreturn]] void Echo(int AChannel) {
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    uint8_t record[kAnswerSize] = {};
    while (recv(AChannel, record, sizeof record, 0) > 0)
        if (send(AChannel, record, kAnswerSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kAnswerSize)) break;
    _exit(0);
}

}  // namespace

TPairRoundTrip::TPairRoundTrip() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    FChild = fork();
    if (FChild == 0) {
        close(pair[0]);
        Echo(pair[1]);
    }
    close(pair[1]);
    FChannel = pair[0];
}

TPairRoundTrip::~TPairRoundTrip() {
    if (FChannel >= 0) close(FChannel);
    if (FChild > 0) waitpid(FChild, nullptr, 0);
}

double TPairRoundTrip::Measure(int AIdleUs) {
    std::this_thread::sleep_for(std::chrono::microseconds(AIdleUs));
    uint8_t order[kOrderSize] = {1};
    uint8_t answer[kAnswerSize];
    const auto start = TClock::now();
    if (send(FChannel, order, sizeof order, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof order)) return -1;
    if (recv(FChannel, answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer)) return -1;
    return MicrosecondsSince(start);
}
