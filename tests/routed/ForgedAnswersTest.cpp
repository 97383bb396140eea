// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Ping All in the real window against hosts that use what they see of its
// requests (with-router.sh starts them when QUORVANE_HOSTILE_HOST names the
// program): a host of the list that forges answers for the silent hosts, a
// router that quotes only 8 bytes of a request, and a host that floods the
// window's socket with ICMP errors while the others' answers come in. Over
// whichever ICMP socket this user gets; QUORVANE_EXPECT_SOCKET says which.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>
#include <string>
#include <vector>

#include "Unit1.h"

namespace {

const QString kEnd = QStringLiteral("===================== END =====================");
const char* const kReply = R"(Reply from %1: bytes=\d+ time(<1|=\d+)ms TTL=\d+)";

std::string ExpectedSocket() {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    return expected ? expected : "";
}

bool HostileNetwork() { return std::getenv("QUORVANE_HOSTILE_HOST") != nullptr; }

struct THost {
    std::string address;
    const char* status;
    std::string from;  // whose reply the line names, when On
};

// Runs Ping All over AHosts and checks every host's status and lines, the
// run's time, and the socket kind it went over.
void ExpectPingAll(const std::vector<THost>& AHosts) {
    TForm1 form;
    for (const THost& host : AHosts) form.AppendHostEntries({"h : " + host.address});

    QElapsedTimer timer;
    timer.start();
    form.btnPingAll->click();
    const qint64 elapsed = timer.elapsed();

    QStringList expected, status;
    for (const THost& host : AHosts) expected << host.status;
    for (int i = 0; i < form.ListBoxStatus->count(); ++i) status << form.ListBoxStatus->item(i)->text();
    EXPECT_EQ(status, expected);
    const QStringList lines = form.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3 * static_cast<qsizetype>(AHosts.size())) << lines.join('\n').toStdString();
    for (size_t i = 0; i < AHosts.size(); ++i) {
        const THost& host = AHosts[i];
        const auto at = static_cast<qsizetype>(3 * i);
        const QString address = QString::fromStdString(host.address);
        EXPECT_EQ(lines[at], QStringLiteral("Pinging \"%1\"...").arg(address)) << i;
        const QString line =
            std::string(host.status) == "On"
                ? QString::fromLatin1(kReply).arg(QRegularExpression::escape(QString::fromStdString(host.from)))
                : QStringLiteral("Request timed out\\.");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1$").arg(line)).match(lines[at + 1]).hasMatch())
            << host.address << ": " << lines[at + 1].toStdString();
        EXPECT_EQ(lines[at + 2], kEnd) << i;
    }
    // Every request leaves at once: the run takes one 3000 ms time-out when a
    // host is silent, plus 1500 ms for a busy or sanitized build.
    EXPECT_LT(elapsed, 3000 + 1500);
    const TIcmpAccess access = form.IdIcmpClient1->Access.Probe();
    const char* const kinds[] = {"raw", "datagram", "helper", "none"};
    EXPECT_EQ(kinds[static_cast<int>(access)], ExpectedSocket()) << "the run went over the socket kind expected";
}

}  // namespace

TEST(ForgedAnswers, AHostOfTheListCannotAnswerForTheSilentOnes) {
    if (ExpectedSocket().empty() || !HostileNetwork())
        GTEST_SKIP() << "SKIPPED: run through with-router.sh with QUORVANE_HOSTILE_HOST";
    // 10.50.2.7 sees its own request and, for 0.5 s, forges for each silent
    // address the sequences within 2 of the one its place in the list gives
    // it: echo replies with the data it saw, and time exceeded and
    // unreachable quoting 8 bytes and the whole request. 10.50.3.8's router
    // quotes only 8 bytes of the request in its true unreachable.
    std::vector<THost> hosts = {{"10.50.2.20", "Off", ""}, {"10.50.2.7", "On", "10.50.2.7"}};
    for (int i = 21; i <= 27; ++i) hosts.push_back({"10.50.2." + std::to_string(i), "Off", ""});
    hosts.push_back({"10.50.3.8", "On", "10.50.1.2"});
    hosts.push_back({"10.50.2.2", "On", "10.50.2.2"});
    ExpectPingAll(hosts);
}

TEST(ErrorFlood, EveryAnsweringHostStaysOn) {
    if (ExpectedSocket().empty() || !HostileNetwork())
        GTEST_SKIP() << "SKIPPED: run through with-router.sh with QUORVANE_HOSTILE_HOST";
    // 10.50.2.8 floods the window's socket with ICMP errors about requests
    // of its identifier (up to 300,000 a second, for 3.3 s: past every
    // deadline) once it sees its request; the 12 hosts after it answer from
    // 300 ms on, one after the other, into the flood.
    std::vector<THost> hosts = {{"10.50.2.8", "On", "10.50.2.8"}};
    for (int i = 100; i <= 111; ++i) {
        const std::string address = "10.50.2." + std::to_string(i);
        hosts.push_back({address, "On", address});
    }
    ExpectPingAll(hosts);
}
