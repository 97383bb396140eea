// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Commands run from the pump of Ping All while the requests of the hosts
// ahead are out, across a router to hosts that answer and hosts that stay
// silent, over whichever ICMP socket this user gets; and the echo helper
// killed in the middle of a run. Run by with-router.sh (or through
// with-installed-tree.sh for the helper); QUORVANE_EXPECT_SOCKET says which
// socket kind the run must get.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "Unit1.h"

namespace {

const QString kEnd = QStringLiteral("===================== END =====================");
const QString kTimedOut = QStringLiteral("Request timed out.");
// A silent host's request waits this long; every run here ends within it and
// a margin for a busy or sanitized build.
constexpr qint64 kTimeOutMs = 3000;
constexpr qint64 kMarginMs = 1500;

// The hosts of with-router.sh: our own loopback, hosts that answer across the
// router, and hosts whose echo requests are dropped.
const char* const kSelf = "127.0.0.1";
const char* const kHost = "10.50.2.2";
const char* const kHost2 = "10.50.2.4";
const char* const kHost3 = "10.50.2.6";
const char* const kSilent = "10.50.2.3";
const char* const kSilent2 = "10.50.2.13";
const char* const kSilent3 = "10.50.2.14";

bool IsSilent(const QString& AAddress) { return AAddress == kSilent || AAddress == kSilent2 || AAddress == kSilent3; }

std::string ExpectedSocket() {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    return expected ? expected : "";
}

// The status column as one line of text, "On Off On".
std::string Column(const QListWidget* AList) {
    QStringList items;
    for (int i = 0; i < AList->count(); ++i) items << AList->item(i)->text();
    return items.join(' ').toStdString();
}

QStringList LogLines(const TForm1& AForm) { return AForm.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }

std::string Entry(const char* AAddress) { return std::string("host ") + AAddress + " : " + AAddress; }

// One expected log line: the "Pinging" line of a host, that host's outcome (a
// reply line from it, or the time-out line when it is silent), or the end line.
struct TLine {
    enum class TKind { Pinging, Outcome, End } Kind;
    QString Host;
};
TLine Pinging(const char* AHost) { return {TLine::TKind::Pinging, AHost}; }
TLine Outcome(const char* AHost) { return {TLine::TKind::Outcome, AHost}; }
const TLine End{TLine::TKind::End, {}};

bool IsOutcomeOf(const QString& ALine, const QString& AHost) {
    if (IsSilent(AHost)) return ALine == kTimedOut;
    // Our own loopback answers with the kernel's TTL; the others are a router away.
    const int ttl = AHost == kSelf ? 64 : 63;
    const QRegularExpression reply(QStringLiteral("^Reply from %1: bytes=72 time(<1|=\\d+)ms TTL=%2$")
                                       .arg(QRegularExpression::escape(AHost))
                                       .arg(ttl));
    return reply.match(ALine).hasMatch();
}

void ExpectLog(const QStringList& ALines, const std::vector<TLine>& AExpected) {
    ASSERT_EQ(ALines.size(), static_cast<qsizetype>(AExpected.size())) << ALines.join('\n').toStdString();
    for (size_t i = 0; i < AExpected.size(); ++i) {
        const QString& line = ALines[static_cast<qsizetype>(i)];
        const TLine& expected = AExpected[i];
        switch (expected.Kind) {
        case TLine::TKind::Pinging: EXPECT_EQ(line, QStringLiteral("Pinging \"%1\"...").arg(expected.Host)) << i; break;
        case TLine::TKind::Outcome:
            EXPECT_TRUE(IsOutcomeOf(line, expected.Host))
                << i << ": " << line.toStdString() << " is not the outcome of " << expected.Host.toStdString();
            break;
        case TLine::TKind::End: EXPECT_EQ(line, kEnd) << i; break;
        }
    }
}

// Runs Ping All with ACommand run once from the pump after the first host's
// exchange, when the requests of the hosts ahead are out; the milliseconds
// the run took.
qint64 PingAllWith(TForm1& AForm, std::function<void()> ACommand) {
    QTimer::singleShot(0, &AForm, std::move(ACommand));
    QElapsedTimer timer;
    timer.start();
    AForm.PingAll1->trigger();
    return timer.elapsed();
}

class RoutedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (ExpectedSocket().empty()) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
        const char* const kinds[] = {"raw", "datagram", "helper", "none"};
        ASSERT_EQ(kinds[static_cast<int>(form.IdIcmpClient1->Access.Probe())], ExpectedSocket())
            << "the runs go over the socket kind expected";
    }
    TForm1 form;
};

struct TEditCase {
    const char* name;
    std::vector<const char*> hosts;  // the list when the run starts
    std::function<void(TForm1&)> command;
    std::vector<TLine> log;
    std::string status;  // the status column, "On Off"
    qint64 withinMs;
};

// Chooses the second row and deletes it: its request is out, the rows below
// move up.
void DeleteSecondRow(TForm1& AForm) {
    AForm.ListBoxAlias_IP->setCurrentRow(1);
    AForm.btnDelete->click();
}

// Adds an answering and a silent host at the end through the Add dialogs.
void AddTwoHosts(TForm1& AForm) {
    TModalDriver driver({TModalDriver::Type("late"), TModalDriver::Type(kHost2), TModalDriver::Type("late silent"),
                         TModalDriver::Type(kSilent3)});
    AForm.btnAdd->click();
    AForm.btnAdd->click();
    EXPECT_EQ(driver.Pending(), 0u);
}

void PingHost3(TForm1& AForm) {
    AForm.Edit1->setText(kHost3);
    AForm.btnPing->click();
}

void PingAllAgain(TForm1& AForm) { AForm.PingAll1->trigger(); }

void CloseWindow(TForm1& AForm) { AForm.close(); }

const TEditCase kEditCases[] = {
    // The run goes on with the host that moved up into the deleted row; the
    // request out for the deleted host is no answer for it.
    {"DeleteOfARowWhoseRequestIsOut",
     {kSelf, kSilent, kHost, kSilent2, kHost2},
     DeleteSecondRow,
     {Pinging(kSelf), Outcome(kSelf), End, Pinging(kHost), Outcome(kHost), End, Pinging(kSilent2), Outcome(kSilent2),
      End, Pinging(kHost2), Outcome(kHost2), End},
     "On On Off On",
     kTimeOutMs + kMarginMs},
    // The same with more answers still owed for the dropped requests when
    // the run sends again.
    {"DeleteWithManyAnswersOwed",
     {kSelf, kSilent, kHost, kHost2, kHost3, kSilent2},
     DeleteSecondRow,
     {Pinging(kSelf), Outcome(kSelf), End, Pinging(kHost), Outcome(kHost), End, Pinging(kHost2), Outcome(kHost2), End,
      Pinging(kHost3), Outcome(kHost3), End, Pinging(kSilent2), Outcome(kSilent2), End},
     "On On On On Off",
     kTimeOutMs + kMarginMs},
    {"AddReachesTheAddedHosts",
     {kSelf, kSilent, kHost},
     AddTwoHosts,
     {Pinging(kSelf), Outcome(kSelf), End, Pinging(kSilent), Outcome(kSilent), End, Pinging(kHost), Outcome(kHost), End,
      Pinging(kHost2), Outcome(kHost2), End, Pinging(kSilent3), Outcome(kSilent3), End},
     "On Off On On Off",
     kTimeOutMs + kMarginMs},
    {"PingKeepsTheRunsAnswers",
     {kHost, kSilent, kHost2},
     PingHost3,
     {Pinging(kHost), Outcome(kHost),                                           //
      Pinging(kHost3), Outcome(kHost3), Outcome(kHost3), Outcome(kHost3), End,  // the nested Ping
      End, Pinging(kSilent), Outcome(kSilent), End, Pinging(kHost2), Outcome(kHost2), End},
     "On Off On",
     kTimeOutMs + kMarginMs},
    // The inner run empties the column and fills it; the outer one goes on
    // appending to it.
    {"SecondPingAllNeitherTakesNorLosesTheOuterAnswers",
     {kHost, kSilent, kHost2},
     PingAllAgain,
     {Pinging(kHost), Outcome(kHost),                                                //
      Pinging(kHost), Outcome(kHost), End, Pinging(kSilent), Outcome(kSilent), End,  // the inner run
      Pinging(kHost2), Outcome(kHost2), End,                                         //
      End, Pinging(kSilent), Outcome(kSilent), End, Pinging(kHost2), Outcome(kHost2), End},
     "On Off On On Off On",
     kTimeOutMs + kMarginMs},
    // The run stops after the host in turn and waits for none of the silent
    // hosts whose requests are out.
    {"CloseEndsTheRun", {kHost, kSilent, kSilent2}, CloseWindow, {Pinging(kHost), Outcome(kHost), End}, "On", 2000},
};

void PrintTo(const TEditCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class EditsDuringPingAll : public RoutedWindow, public ::testing::WithParamInterface<TEditCase> {};

}  // namespace

TEST_P(EditsDuringPingAll, EveryHostGetsItsOwnOutcome) {
    const TEditCase& edit = GetParam();
    for (const char* host : edit.hosts) form.AppendHostEntries({Entry(host)});
    form.show();
    const qint64 ms = PingAllWith(form, [this, &edit] { edit.command(form); });
    ExpectLog(LogLines(form), edit.log);
    EXPECT_EQ(Column(form.ListBoxStatus), edit.status);
    EXPECT_LT(ms, edit.withinMs);
    EXPECT_TRUE(form.btnPingAll->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Routed, EditsDuringPingAll, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<TEditCase>& AInfo) { return AInfo.param.name; });

namespace {

using HelperKilledDuringPingAll = RoutedWindow;

pid_t HelperProcess(TForm1& AForm) { return AForm.IdIcmpClient1->Access.Helper().ProcessId(); }

}  // namespace

TEST_F(HelperKilledDuringPingAll, ItsHostsEndAtOnceAndTheNextRunStartsANewHelper) {
    if (ExpectedSocket() != "helper") GTEST_SKIP() << "SKIPPED: the runs go over " << ExpectedSocket();
    form.AppendHostEntries({Entry(kHost), Entry(kSilent), Entry(kSilent2), Entry(kSilent3)});
    // A lost helper is no message to the user: a box would be closed and seen here.
    TModalDriver boxes({TModalDriver::CloseMessageBox(), TModalDriver::CloseMessageBox()});
    pid_t killed = -1;
    QElapsedTimer sinceKill;
    PingAllWith(form, [&] {
        // The silent hosts' requests are out, with 3000 ms to go.
        killed = HelperProcess(form);
        if (killed > 0 && kill(killed, SIGKILL) == 0) sinceKill.start();
    });
    const qint64 msAfterKill = sinceKill.isValid() ? sinceKill.elapsed() : -1;
    ASSERT_GT(killed, 0) << "a helper carried the run";
    ASSERT_GE(msAfterKill, 0) << "the helper could not be killed";
    ExpectLog(LogLines(form), {Pinging(kHost), Outcome(kHost), End, Pinging(kSilent), Outcome(kSilent), End,
                               Pinging(kSilent2), Outcome(kSilent2), End, Pinging(kSilent3), Outcome(kSilent3), End});
    EXPECT_EQ(Column(form.ListBoxStatus), "On Off Off Off");
    // The end of the channel is read at once, so the requests the helper held
    // end without waiting for their deadlines, which lie nearly 3000 ms after
    // the kill. 1000 ms leaves room for the window's own work and collecting
    // the helper on a busy machine and is still far below those deadlines.
    EXPECT_LT(msAfterKill, 1000);

    // The next run starts a new helper and gets its answers.
    form.AppendHostEntries({Entry(kHost2)});
    form.Memo1->clear();
    pid_t next = -1;
    const qint64 ms = PingAllWith(form, [&] { next = HelperProcess(form); });
    EXPECT_GT(next, 0);
    EXPECT_NE(next, killed);
    ExpectLog(LogLines(form), {Pinging(kHost), Outcome(kHost), End, Pinging(kSilent), Outcome(kSilent), End,
                               Pinging(kSilent2), Outcome(kSilent2), End, Pinging(kSilent3), Outcome(kSilent3), End,
                               Pinging(kHost2), Outcome(kHost2), End});
    EXPECT_EQ(Column(form.ListBoxStatus), "On Off Off Off On");
    EXPECT_LT(ms, kTimeOutMs + kMarginMs);
    EXPECT_TRUE(boxes.Seen.empty()) << boxes.Seen.join('\n').toStdString();
}
