// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Ping All in the real window across a router, over whichever ICMP socket this
// user gets: every host's outcome as a host-by-host run gives it, while the
// requests of the hosts ahead travel at the same time. Run by with-router.sh;
// QUORVANE_EXPECT_SOCKET says which socket kind the run must get.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ModalDriver.h"
#include "RoutedWindow.h"
#include "Unit1.h"

namespace {

const QString kEnd = QStringLiteral("===================== END =====================");

struct THost {
    const char* entry;
    const char* address;
    const char* status;
    const char* line;  // the reply line as a pattern, or the time-out line
};

}  // namespace

TEST(RoutedPingAll, EveryHostAsHostByHostWithinOneTimeOut) {
    if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    const THost hosts[] = {
        {"self : 127.0.0.1", "127.0.0.1", "On", R"(Reply from 127\.0\.0\.1: bytes=72 time(<1|=\d+)ms TTL=64)"},
        {"silent : 10.50.2.3", "10.50.2.3", "Off", "Request timed out."},
        {"host : 10.50.2.2", "10.50.2.2", "On", R"(Reply from 10\.50\.2\.2: bytes=72 time(<1|=\d+)ms TTL=63)"},
        {"unreachable : 10.50.3.3", "10.50.3.3", "On", R"(Reply from 10\.50\.1\.2: bytes=\d+ time(<1|=\d+)ms TTL=64)"},
        {"ttl : 10.50.2.9", "10.50.2.9", "On", R"(Reply from 10\.50\.1\.2: bytes=\d+ time(<1|=\d+)ms TTL=64)"},
        {"ghost : no-such-host.invalid", "no-such-host.invalid", "Off", "Request timed out."},
        // Forged answers from 10.50.2.66 come first; the true reply has TTL 99.
        {"forged : 10.50.2.5", "10.50.2.5", "On", R"(Reply from 10\.50\.2\.5: bytes=72 time(<1|=\d+)ms TTL=98)"},
        // Nobody has it: our own host's "unreachable" is no answer.
        {"nobody : 10.50.1.7", "10.50.1.7", "Off", "Request timed out."},
        {"silent again : 10.50.2.3", "10.50.2.3", "Off", "Request timed out."},
    };
    TForm1 form;
    for (const THost& host : hosts) form.AppendHostEntries({host.entry});

    // A blind attacker who knows our identifier sprays guessed answers for
    // the silent host once the run is under way (with-router.sh starts it).
    const char* orders = std::getenv("QUORVANE_SPRAY_ORDERS");
    const uint16_t first = form.IdIcmpClient1->SequenceCounter();
    bool sprayed = false;
    QTimer::singleShot(0, &form, [&] {
        // The pump after the first host: every request of the list is out.
        if (!orders) return;
        // The silent host is the second of the list: the second number.
        std::ofstream(orders) << form.IdIcmpClient1->Engine.WireIdentifier() << ' ' << first + 1 << " 1\n";
        sprayed = true;
        QTest::qWait(700);
    });

    QElapsedTimer timer;
    timer.start();
    form.btnPingAll->click();
    const qint64 elapsed = timer.elapsed();

    QStringList expectedStatus;
    for (const THost& host : hosts) expectedStatus << host.status;
    EXPECT_EQ(Column(form.ListBoxStatus), expectedStatus);
    const QStringList lines = form.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3 * static_cast<qsizetype>(std::size(hosts))) << lines.join('\n').toStdString();
    for (size_t i = 0; i < std::size(hosts); ++i) {
        const auto at = static_cast<qsizetype>(3 * i);
        EXPECT_EQ(lines[at], QStringLiteral("Pinging \"%1\"...").arg(hosts[i].address)) << i;
        const QRegularExpression line(QStringLiteral("^%1$").arg(hosts[i].line));
        EXPECT_TRUE(line.match(lines[at + 1]).hasMatch()) << i << ": " << lines[at + 1].toStdString();
        EXPECT_EQ(lines[at + 2], kEnd) << i;
    }
    // Host by host the four silent hosts would take 12 s. Sent ahead, the
    // last silent host's request leaves within milliseconds of the first, so
    // the run takes one 3000 ms time-out, plus the blind spray's pause when
    // there is one, plus 1500 ms for a busy or sanitized build.
    EXPECT_LT(elapsed, 3000 + (sprayed ? 700 : 0) + 1500);
    EXPECT_TRUE(form.btnPingAll->isEnabled());
    ExpectSocketKind(form);
}
