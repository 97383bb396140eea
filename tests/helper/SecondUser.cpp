// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "SecondUser.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoWire.h"
#include "HelperProcess.h"

namespace {

struct TCommand {
    uint16_t First = 0;
    uint16_t Count = 0;
    uint32_t DurationMs = 0;
};

constexpr uint32_t kRoundLimitMs = 100;
constexpr char kStarted = 'S';

TSecondUserTally Campaign(int AChannel, const TCommand& ACommand) {
    TSecondUserTally tally;
    THelperProcess helper;
    const TReplyRecord ready = helper.ReadReply(5000);
    if (!helper.Failure().empty() || !ready.Reply.Valid || ready.Reply.Kind != THelperRecordKind::Ready ||
        ready.Reply.Code != 0) {
        tally.Other = 1;
        return tally;
    }
    (void)send(AChannel, &kStarted, 1, MSG_NOSIGNAL);
    const auto end = TClock::now() + std::chrono::milliseconds(ACommand.DurationMs);
    while (TClock::now() < end) {
        std::vector<TBytes> requests, orders;
        for (uint16_t i = 0; i < ACommand.Count; ++i) {
            const auto sequence = static_cast<uint16_t>(ACommand.First + i);
            requests.push_back(WithSecret(EchoRequest(0, sequence)));
            const bool toLoopback = ((sequence % 2) ^ (tally.Rounds % 2)) != 0;
            orders.push_back(EchoOrder(toLoopback ? kLoopback : kSilent, 64, requests.back(), kRoundLimitMs));
        }
        for (const TReplyRecord& r : helper.Exchange(orders, orders.size(), std::chrono::seconds(2))) {
            const size_t index = static_cast<uint16_t>(r.Reply.Sequence - ACommand.First);
            if (r.Reply.Kind == THelperRecordKind::TimedOut) {
                ++tally.TimedOut;
            } else if (r.Reply.Kind != THelperRecordKind::Answer || index >= requests.size()) {
                ++tally.Other;
            } else if (GivesBackData(r.Datagram, requests[index])) {
                ++tally.OwnAnswers;
            } else {
                ++tally.ForeignAnswers;
            }
        }
        ++tally.Rounds;
    }
    return tally;
}

bool DropToSecondUser() {
    return setgroups(0, nullptr) == 0 && setresgid(kSecondUser, kSecondUser, kSecondUser) == 0 &&
           setresuid(kSecondUser, kSecondUser, kSecondUser) == 0;
}

}  // namespace

void ServeAsSecondUser(int AChannel) {
    if (!DropToSecondUser()) _exit(1);
    // After the switch, which clears it.
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        TCommand command;
        if (recv(AChannel, &command, sizeof command, 0) != static_cast<ssize_t>(sizeof command)) _exit(0);
        const TSecondUserTally tally = Campaign(AChannel, command);
        if (send(AChannel, &tally, sizeof tally, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof tally)) _exit(0);
    }
}

bool StartSecondUser(int AChannel, uint16_t AFirst, uint16_t ACount, uint32_t ADurationMs) {
    const TCommand command{AFirst, ACount, ADurationMs};
    if (send(AChannel, &command, sizeof command, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof command)) return false;
    pollfd entry{AChannel, POLLIN, 0};
    char started = 0;
    return poll(&entry, 1, 5000) == 1 && recv(AChannel, &started, 1, 0) == 1 && started == kStarted;
}

bool SecondUserTally(int AChannel, TSecondUserTally& ATally) {
    pollfd entry{AChannel, POLLIN, 0};
    return poll(&entry, 1, 10000) == 1 &&
           recv(AChannel, &ATally, sizeof ATally, 0) == static_cast<ssize_t>(sizeof ATally);
}
