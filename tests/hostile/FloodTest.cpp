// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Ping All over 50 answering loopback hosts while another process floods the
// host with ICMP messages that concern none of its exchanges: every host still
// ends "On" with exactly one reply line, and no exchange times out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "FloodProcess.h"
#include "HostileWindow.h"
#include "PrivateNetwork.h"
#include "Unit1.h"

namespace {

constexpr int kHosts = 50;
constexpr int kFloodMessages = 20000;

// A raw ICMP socket with a deep queue: every ICMP datagram that reaches the
// host while it is open, counted when asked.
class TIcmpCounter {
public:
    TIcmpCounter() {
        FSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        const int depth = 64 << 20;
        if (FSocket >= 0) (void)setsockopt(FSocket, SOL_SOCKET, SO_RCVBUFFORCE, &depth, sizeof depth);
    }
    ~TIcmpCounter() {
        if (FSocket >= 0) close(FSocket);
    }
    TIcmpCounter(const TIcmpCounter&) = delete;
    TIcmpCounter& operator=(const TIcmpCounter&) = delete;
    size_t Drain() {
        size_t count = 0;
        char datagram[1500];
        while (FSocket >= 0 && recv(FSocket, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) ++count;
        return count;
    }

private:
    int FSocket = -1;
};

// One Ping All over the hosts 127.0.0.1 .. 127.0.0.<kHosts>: each ends "On"
// with exactly one reply line, and nothing timed out.
void ExpectEveryHostAnsweredOnce(const TForm1& AForm) {
    EXPECT_EQ(StatusItems(AForm), QStringList(kHosts, QStringLiteral("On")));
    const QStringList lines = LogLines(AForm);
    ASSERT_EQ(lines.size(), 3 * kHosts) << LogText(AForm).toStdString();
    for (int i = 1; i <= kHosts; ++i) {
        const QString address = QStringLiteral("127.0.0.%1").arg(i);
        const QRegularExpression reply(QStringLiteral("^Reply from %1: bytes=72 time(<1|=\\d+)ms TTL=64$")
                                           .arg(QRegularExpression::escape(address)));
        const int at = 3 * (i - 1);
        EXPECT_EQ(lines[at], QStringLiteral("Pinging \"%1\"...").arg(address));
        EXPECT_TRUE(reply.match(lines[at + 1]).hasMatch()) << lines[at + 1].toStdString();
        EXPECT_EQ(lines[at + 2], kLogEnd);
    }
    EXPECT_FALSE(LogText(AForm).contains(QStringLiteral("Request timed out.")));
}

}  // namespace

TEST_F(HostileWindow, PingAllStaysRightUnderAnIcmpFlood) {
    REQUIRE_RAW_SOCKETS();
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);

    TForm1 form;
    std::vector<std::string> entries;
    for (int i = 1; i <= kHosts; ++i) entries.push_back("host" + std::to_string(i) + " : 127.0.0." + std::to_string(i));
    form.AppendHostEntries(entries);

    // A quiet run first: every host answers, and it tells how long a run takes.
    QElapsedTimer timer;
    timer.start();
    form.btnPingAll->click();
    const qint64 quietMs = timer.elapsed();
    ExpectEveryHostAnsweredOnce(form);
    ASSERT_FALSE(HasFailure()) << "the hosts do not answer even without a flood";

    // The flood must span the whole run: it flows before the run starts, and
    // a run that it did not span (the run slows down under it, or the
    // scheduler holds one of the processes back) is done again under a flood
    // twice as long.
    const uint16_t clientId = static_cast<uint16_t>(getpid() & 0xFFFF);
    int floodMs = static_cast<int>(std::clamp<qint64>(4 * quietMs, 20, 10000));
    bool spanned = false;
    for (int attempt = 1; attempt <= 4 && !spanned && !HasFailure(); ++attempt, floodMs *= 2) {
        SCOPED_TRACE("flood over " + std::to_string(floodMs) + " ms");
        TIcmpCounter counter;
        TFloodProcess flooder(
            QUORVANE_ICMP_FLOODER,
            {std::to_string(clientId), std::to_string(form.IdIcmpClient1->SequenceCounter()), std::to_string(kHosts),
             std::to_string(kHosts), std::to_string(kFloodMessages), std::to_string(floodMs)});
        ASSERT_EQ(flooder.Failure(), "");
        ASSERT_TRUE(flooder.WaitStarted(5000)) << "the flood did not start";
        // The run starts once the flood is flowing, not merely started.
        size_t arrived = 0;
        timer.restart();
        while (arrived < 500 && timer.elapsed() < 5000) arrived += counter.Drain();
        ASSERT_GE(arrived, 500u) << "the flood does not reach the host";

        // A run takes a few milliseconds, in which a busy scheduler may not
        // let the flooder send at all: runs follow each other while the flood
        // lasts, each checked, until one of them met the flood.
        for (int run = 1; run <= 20 && !spanned && flooder.Running() && !HasFailure(); ++run) {
            form.Memo1->clear();
            (void)counter.Drain();
            timer.restart();
            form.btnPingAll->click();
            const qint64 floodedMs = timer.elapsed();
            const size_t reached = counter.Drain();
            // Met: still sending after the run, and more reached the host
            // than the run's own two datagrams per host.
            spanned = flooder.Running() && reached > static_cast<size_t>(2 * kHosts);
            std::printf(
                "quiet run %lld ms; flooded run %lld ms, %s its flood of %d messages over %d ms; %zu ICMP "
                "datagrams reached the host during the run\n",
                static_cast<long long>(quietMs), static_cast<long long>(floodedMs), spanned ? "met" : "not met",
                kFloodMessages, floodMs, reached);
            ExpectEveryHostAnsweredOnce(form);
        }
        ASSERT_TRUE(flooder.Finish(floodMs + 30000)) << flooder.Report();
        std::printf("%s", flooder.Report().c_str());
    }
    EXPECT_TRUE(spanned) << "no flood spanned a whole run";
}
