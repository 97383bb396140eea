// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Ping and Ping All in the real window over IPv6 across a router, IPv4 hosts
// mixed in, over whichever ICMP socket this user gets. Run by with-router.sh,
// which builds both networks, gives the program a name with an IPv6 address
// only and, when the blind sprayer is named, sprays guessed answers for the
// silent fd50:2::3; QUORVANE_EXPECT_SOCKET says which socket kind the run must
// get.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "RoutedWindow.h"
#include "Unit1.h"

namespace {

const QString kEnd = QStringLiteral("===================== END =====================");
const QString kTimedOut = QStringLiteral("Request timed out.");
constexpr qint64 kTimeOutMs = 3000;
// What a busy or sanitized build may add to a run.
constexpr qint64 kMarginMs = 1500;

QStringList LogLines(const TForm1& AForm) { return AForm.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }

bool Matches(const QString& APattern, const QString& ALine) {
    return QRegularExpression(QStringLiteral("^%1$").arg(APattern)).match(ALine).hasMatch();
}

// The requests the IPv6 blind sprayer has sprayed guesses for so far, one
// line each ("<identifier> <sequence> <datagrams sent>"); none when it does
// not run.
struct TSprayReport {
    bool Runs = false;
    std::vector<long> Sent;
};

TSprayReport ReadSprayReport() {
    TSprayReport report;
    const char* path = std::getenv("QUORVANE_SPRAY6_REPORT");
    if (!path) return report;
    report.Runs = true;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        long identifier = 0, sequence = 0, sent = 0;
        if (fields >> identifier >> sequence >> sent) report.Sent.push_back(sent);
    }
    return report;
}

// Every request sprayed for since ABefore was read drew guesses, and there
// were AExpected of them.
void ExpectSprayed(const TSprayReport& ABefore, size_t AExpected) {
    const TSprayReport after = ReadSprayReport();
    if (!after.Runs) return;
    ASSERT_EQ(after.Sent.size(), ABefore.Sent.size() + AExpected) << "requests to fd50:2::3 the sprayer saw";
    for (size_t i = ABefore.Sent.size(); i < after.Sent.size(); ++i)
        EXPECT_GT(after.Sent[i], 100) << "guesses sprayed for request " << i;
}

struct TPinged {
    const char* address;
    const char* line;  // each of the three lines as a pattern
    qint64 leastMs;    // the least the whole Ping takes
};

struct THost {
    const char* entry;
    const char* address;
    const char* status;
    const char* line;  // the reply line as a pattern, or the time-out line
};

// Runs Ping All over AHosts and checks the status column and the log against
// them; the time the run took.
qint64 PingAllAndCheck(TForm1& AForm, std::span<const THost> AHosts) {
    for (const THost& host : AHosts) AForm.AppendHostEntries({host.entry});
    QElapsedTimer timer;
    timer.start();
    AForm.btnPingAll->click();
    const qint64 elapsed = timer.elapsed();

    QStringList expectedStatus;
    for (const THost& host : AHosts) expectedStatus << host.status;
    EXPECT_EQ(Column(AForm.ListBoxStatus).join(' ').toStdString(), expectedStatus.join(' ').toStdString());
    const QStringList lines = LogLines(AForm);
    EXPECT_EQ(lines.size(), 3 * static_cast<qsizetype>(AHosts.size())) << lines.join('\n').toStdString();
    if (lines.size() != 3 * static_cast<qsizetype>(AHosts.size())) return elapsed;
    for (size_t i = 0; i < AHosts.size(); ++i) {
        const auto at = static_cast<qsizetype>(3 * i);
        EXPECT_EQ(lines[at], QStringLiteral("Pinging \"%1\"...").arg(AHosts[i].address)) << i;
        EXPECT_TRUE(Matches(AHosts[i].line, lines[at + 1])) << i << ": " << lines[at + 1].toStdString();
        EXPECT_EQ(lines[at + 2], kEnd) << i;
    }
    EXPECT_TRUE(AForm.btnPingAll->isEnabled());
    return elapsed;
}

}  // namespace

TEST(RoutedPing6, LoopbackRoutedAndSilentHosts) {
    if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    const TPinged cases[] = {
        {"::1", R"(Reply from ::1: bytes=92 time(<1|=\d+)ms TTL=64)", 0},
        {"fd50:2::2", R"(Reply from fd50:2::2: bytes=92 time(<1|=\d+)ms TTL=63)", 0},
        // Sprayed with guessed answers all the while, when the sprayer runs.
        {"fd50:2::3", "Request timed out\\.", 3 * kTimeOutMs},
    };
    for (const TPinged& pinged : cases) {
        SCOPED_TRACE(pinged.address);
        TForm1 form;
        form.Edit1->setText(QString::fromLatin1(pinged.address));
        const TSprayReport sprayed = ReadSprayReport();
        QElapsedTimer timer;
        timer.start();
        form.btnPing->click();
        const qint64 elapsed = timer.elapsed();

        const QStringList lines = LogLines(form);
        ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Pinging \"%1\"...").arg(pinged.address));
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(Matches(pinged.line, lines[i])) << lines[i].toStdString();
        EXPECT_EQ(lines[4], kEnd);
        // Each exchange with a silent host waits its whole time-out, and no
        // longer.
        EXPECT_GE(elapsed, pinged.leastMs);
        EXPECT_LT(elapsed, pinged.leastMs + kMarginMs);
        ExpectSprayed(sprayed, pinged.leastMs > 0 ? 3 : 0);
        EXPECT_TRUE(form.btnPing->isEnabled());
        ExpectSocketKind(form);
    }
}

TEST(RoutedPingAll6, MixedHostsAsHostByHostWithinOneTimeOut) {
    if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    const THost hosts[] = {
        {"self : 127.0.0.1", "127.0.0.1", "On", R"(Reply from 127\.0\.0\.1: bytes=72 time(<1|=\d+)ms TTL=64)"},
        {"self6 : ::1", "::1", "On", R"(Reply from ::1: bytes=92 time(<1|=\d+)ms TTL=64)"},
        // Sprayed with guessed answers while its request waits.
        {"silent6 : fd50:2::3", "fd50:2::3", "Off", "Request timed out\\."},
        {"host6 : fd50:2::2", "fd50:2::2", "On", R"(Reply from fd50:2::2: bytes=92 time(<1|=\d+)ms TTL=63)"},
        {"bracketed : [fd50:2::4]", "[fd50:2::4]", "On", R"(Reply from fd50:2::4: bytes=92 time(<1|=\d+)ms TTL=63)"},
        {"host : 10.50.2.2", "10.50.2.2", "On", R"(Reply from 10\.50\.2\.2: bytes=72 time(<1|=\d+)ms TTL=63)"},
        {"no route : fd50:3::3", "fd50:3::3", "On", R"(Reply from fd50:1::2: bytes=\d+ time(<1|=\d+)ms TTL=64)"},
        {"prohibited : fd50:3::4", "fd50:3::4", "On", R"(Reply from fd50:1::2: bytes=\d+ time(<1|=\d+)ms TTL=64)"},
        {"hop limit : fd50:2::9", "fd50:2::9", "On", R"(Reply from fd50:1::2: bytes=\d+ time(<1|=\d+)ms TTL=64)"},
        // /etc/hosts of the program's mount namespace has it, and nothing
        // gives it an IPv4 address.
        {"name6 : v6only.quorvane.test", "v6only.quorvane.test", "On",
         R"(Reply from fd50:2::4: bytes=92 time(<1|=\d+)ms TTL=63)"},
        {"router : fe80::2%c0", "fe80::2%c0", "On", R"(Reply from fe80::2%c0: bytes=92 time(<1|=\d+)ms TTL=64)"},
        // c0 is the one interface up with a link-local address.
        {"router : fe80::2", "fe80::2", "On", R"(Reply from fe80::2%c0: bytes=92 time(<1|=\d+)ms TTL=64)"},
        // Nobody on the link has it: our own host's "address unreachable"
        // (after one neighbour solicitation, 100 ms) is no answer.
        {"nobody6 : fd50:1::7", "fd50:1::7", "Off", "Request timed out\\."},
        {"silent : 10.50.2.3", "10.50.2.3", "Off", "Request timed out\\."},
    };
    TForm1 form;
    const TSprayReport sprayed = ReadSprayReport();
    const qint64 elapsed = PingAllAndCheck(form, hosts);
    // Host by host the two silent hosts would take 6 s. Sent ahead, the last
    // one's request leaves within milliseconds of the first, so the run takes
    // one time-out and a margin.
    EXPECT_LT(elapsed, kTimeOutMs + kMarginMs);
    ExpectSprayed(sprayed, 1);
    ExpectSocketKind(form);
}

// Run by itself, in a client namespace given a second interface up with a
// link-local address: a link-local address without a zone then names no one
// interface and fails at once, while one with a zone still goes.
TEST(RoutedPingAll6SecondLink, LinkLocalWithoutZoneFails) {
    if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    const THost hosts[] = {
        {"router : fe80::2", "fe80::2", "Off", "Request timed out\\."},
        {"router : fe80::2%c0", "fe80::2%c0", "On", R"(Reply from fe80::2%c0: bytes=92 time(<1|=\d+)ms TTL=64)"},
    };
    TForm1 form;
    // Standard error, for the reason.
    char path[] = "/tmp/quorvane-stderr-XXXXXX";
    const int captured = mkstemp(path);
    ASSERT_GE(captured, 0);
    unlink(path);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(captured, STDERR_FILENO);
    const qint64 elapsed = PingAllAndCheck(form, hosts);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string reason(4096, '\0');
    const ssize_t got = pread(captured, reason.data(), reason.size(), 0);
    close(captured);
    reason.resize(got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_NE(reason.find("fe80::2"), std::string::npos) << "standard error says why: " << reason;
    EXPECT_LT(elapsed, kMarginMs) << "nothing waits for an address that cannot be sent to";
    ExpectSocketKind(form);
}
