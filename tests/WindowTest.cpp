// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The real main window on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "GuardedHandler.h"
#include "ModalDriver.h"
#include "PrivateNetwork.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

QStringList LogLines(const TForm1& AForm) {
    QStringList lines = AForm.Memo1->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList Items(const QListWidget* AList) {
    QStringList items;
    for (int i = 0; i < AList->count(); ++i) items << AList->item(i)->text();
    return items;
}

const QString kEnd = QStringLiteral("===================== END =====================");
const QRegularExpression kLoopbackReply(
    QStringLiteral("^Reply from 127\\.0\\.0\\.1: bytes=72 time(<1|=\\d+)ms TTL=64$"));

// True when ALine is the kernel's echo reply line from 127.0.0.<AHost>.
bool IsReplyFrom(const QString& ALine, int AHost) {
    const QRegularExpression reply(
        QStringLiteral("^Reply from 127\\.0\\.0\\.%1: bytes=72 time(<1|=\\d+)ms TTL=64$").arg(AHost));
    return reply.match(ALine).hasMatch();
}

QString PingingLine(int AHost) { return QStringLiteral("Pinging \"127.0.0.%1\"...").arg(AHost); }

// Compares log lines with a pattern in which a number N stands for a reply
// line from 127.0.0.N and a text for itself.
void ExpectLog(const QStringList& ALines, const std::vector<std::variant<int, QString>>& APattern) {
    ASSERT_EQ(ALines.size(), static_cast<qsizetype>(APattern.size())) << ALines.join('\n').toStdString();
    for (size_t i = 0; i < APattern.size(); ++i) {
        const QString& line = ALines[static_cast<qsizetype>(i)];
        if (const int* host = std::get_if<int>(&APattern[i]))
            EXPECT_TRUE(IsReplyFrom(line, *host)) << i << ": " << line.toStdString();
        else
            EXPECT_EQ(line, std::get<QString>(APattern[i])) << i;
    }
}

// 10.99.0.2 and 10.99.0.3, in the calling test's private network namespace,
// lie behind a veth pair whose far end drops what it gets: a fixed neighbour
// entry spares the address resolution that would fail with an unreachable
// message of its own.
bool AddSilentHosts() {
    return TPrivateNetwork::Run(
        "ip link add q0 type veth peer name q1 && ip addr add 10.99.0.1/24 dev q0 && ip link set q0 up && "
        "ip link set q1 up && ip neigh replace 10.99.0.2 lladdr 02:00:00:00:00:02 dev q0 nud permanent && "
        "ip neigh replace 10.99.0.3 lladdr 02:00:00:00:00:03 dev q0 nud permanent");
}

// Every window test works in a folder of its own, so that no list file leaks in.
class Window : public ::testing::Test {
protected:
    Window() : cwd(folder.Path()) {}
    TTempFolder folder;
    TWorkingDirectory cwd;
};

}  // namespace

TEST_F(Window, LayoutAsDesigned) {
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "Quorvane");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Quorvane");
    struct Placed {
        QWidget* widget;
        QRect geometry;
    };
    const Placed placed[] = {
        {form.Label1, {24, 16, 201, 16}},
        {form.Label2, {240, 16, 44, 16}},
        {form.ListBoxAlias_IP, {24, 40, 208, 233}},
        {form.ListBoxStatus, {232, 40, 57, 233}},
        {form.GroupBox1, {304, 24, 113, 73}},
        {form.Edit1, {8, 16, 97, 21}},
        {form.btnPing, {8, 40, 97, 25}},
        {form.btnAdd, {312, 111, 100, 33}},
        {form.btnDelete, {312, 144, 100, 33}},
        {form.btnPingAll, {312, 177, 100, 33}},
        {form.btnSave, {312, 210, 100, 33}},
        {form.btnExit, {312, 243, 100, 33}},
        {form.Memo1, {24, 288, 385, 113}},
    };
    for (const Placed& p : placed) EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    EXPECT_TRUE(form.centralWidget()->rect().contains(form.Memo1->geometry()));
    EXPECT_EQ(form.Label1->text(), "Alias & IP/Domain Name");
    EXPECT_EQ(form.Edit1->text(), "127.0.0.1");
    EXPECT_EQ(form.btnSave->text(), "Save list");
    EXPECT_EQ(form.ListBoxAlias_IP->palette().color(QPalette::Base), QColor(192, 220, 192));
    EXPECT_EQ(form.ListBoxAlias_IP->font().family(), "Times New Roman");
    EXPECT_EQ(form.ListBoxAlias_IP->font().pixelSize(), 16);
    EXPECT_TRUE(form.btnPing->font().bold());
    EXPECT_EQ(form.F1->title(), "File");
    EXPECT_EQ(form.Function1->title(), "Function");
    EXPECT_EQ(form.Help1->title(), "Help");
    EXPECT_EQ(form.SaveList1->text(), "Save List");
    EXPECT_TRUE(form.N1->isSeparator());
    EXPECT_EQ(form.Function1->actions(),
              (QList<QAction*>{form.Add1, form.Delete1, form.SaveList1, form.N1, form.PingAll1}));
    // Tab order as laid out: the log first, the group's edit box and button last.
    const QList<QWidget*> order = {form.Memo1,     form.btnPingAll, form.ListBoxAlias_IP, form.btnAdd, form.btnExit,
                                   form.btnDelete, form.btnSave,    form.ListBoxStatus,   form.Edit1,  form.btnPing};
    QList<QWidget*> chain;
    QWidget* at = form.Memo1;
    do {
        if (order.contains(at) && !chain.contains(at)) chain << at;
        at = at->nextInFocusChain();
    } while (at != form.Memo1 && chain.size() < order.size());
    EXPECT_EQ(chain, order);
}

TEST_F(Window, PingLoopbackThreeTimes) {
    REQUIRE_RAW_SOCKETS();
    TForm1 form;
    form.btnPing->click();
    const QStringList lines = LogLines(form);
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "Pinging \"127.0.0.1\"...");
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(kLoopbackReply.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(lines[4], kEnd);
    EXPECT_TRUE(form.btnPing->isEnabled());
}

TEST_F(Window, PingIpv6LoopbackThreeTimes) {
    REQUIRE_RAW_SOCKETS();
    TForm1 form;
    // 40 bytes of IPv6 header and our 52-byte message; the hop limit the
    // reply arrived with.
    const QRegularExpression reply(QStringLiteral(R"(^Reply from ::1: bytes=92 time(<1|=\d+)ms TTL=64$)"));
    for (const QString& typed : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
        form.Memo1->clear();
        form.Edit1->setText(typed);
        form.btnPing->click();
        const QStringList lines = LogLines(form);
        ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Pinging \"%1\"...").arg(typed));
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(reply.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[4], kEnd);
    }
}

TEST_F(Window, UnresolvableHostTimesOutAtOnce) {
    TForm1 form;
    form.Edit1->setText(QStringLiteral("no-such-host.invalid"));
    TimeoutCount = 0;
    QElapsedTimer timer;
    timer.start();
    form.btnPing->click();
    EXPECT_LT(timer.elapsed(), 3000) << "no reply wait for a name that does not resolve";
    EXPECT_EQ(LogLines(form), (QStringList{"Pinging \"no-such-host.invalid\"...", "Request timed out.",
                                           "Request timed out.", "Request timed out.", kEnd}));
    EXPECT_EQ(TimeoutCount, 0);
    EXPECT_TRUE(form.btnPing->isEnabled());
}

TEST_F(Window, LogKeepsUnfinishedTypedText) {
    TForm1 form;
    form.Memo1->setPlainText(QStringLiteral("note"));
    form.AppendLogLine("first");
    form.AppendLogLine("second");
    EXPECT_EQ(form.Memo1->toPlainText(), "note\nfirst\nsecond");
    form.Memo1->setPlainText(QString());
    form.AppendLogLine("a");
    form.AppendLogLine("b");
    EXPECT_EQ(form.Memo1->toPlainText(), "a\nb\n");
}

TEST_F(Window, ExitDuringPingStopsAfterTheCurrentExchange) {
    REQUIRE_RAW_SOCKETS();
    TForm1 form;
    form.show();
    QTimer::singleShot(0, &form, [&form] { form.btnExit->click(); });
    form.btnPing->click();
    const QStringList lines = LogLines(form);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(kLoopbackReply.match(lines[1]).hasMatch());
    EXPECT_EQ(lines[2], kEnd);
    EXPECT_TRUE(form.Ending());
}

TEST_F(Window, AddThroughTheDialogs) {
    TForm1 form;
    {
        TModalDriver driver({TModalDriver::Type("pc1"), TModalDriver::Type("192.168.0.1")});
        form.btnAdd->click();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    {
        // Cancelling the first dialog still shows the second; nothing is added.
        TModalDriver driver({TModalDriver::Cancel(), TModalDriver::Type("10.0.0.1")});
        form.btnAdd->click();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    {
        TModalDriver driver({TModalDriver::Type("pc2"), TModalDriver::Escape()});
        form.Add1->trigger();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    {
        TModalDriver driver({TModalDriver::Type("  "), TModalDriver::Type(" ")});
        form.Add1->trigger();
    }
    {
        TModalDriver driver({TModalDriver::Type("pc1"), TModalDriver::Type("192.168.0.1")});
        form.Add1->trigger();
    }
    EXPECT_EQ(Items(form.ListBoxAlias_IP), (QStringList{"pc1 : 192.168.0.1", "   :  ", "pc1 : 192.168.0.1"}));
    EXPECT_EQ(form.ListBoxAlias_IP->currentRow(), -1) << "Add selects nothing";
}

TEST_F(Window, InputDialogField) {
    TForm1 form;
    int maxLength = 0;
    QString caption, prompt;
    TModalDriver driver({[&](QWidget* ADialog) {
                             caption = ADialog->windowTitle();
                             prompt = ADialog->findChild<QLabel*>()->text();
                             auto* field = ADialog->findChild<QLineEdit*>();
                             maxLength = field->maxLength();
                             field->insert(QString(300, QLatin1Char('a')));
                             TModalDriver::Type(QString())(ADialog);
                         },
                         TModalDriver::Type("10.0.0.1")});
    form.btnAdd->click();
    EXPECT_EQ(caption, "Add new computer");
    EXPECT_EQ(prompt, "Alias");
    EXPECT_EQ(maxLength, 255);
    ASSERT_EQ(form.ListBoxAlias_IP->count(), 1);
    EXPECT_EQ(form.HostEntryAt(0), std::string(255, 'a') + " : 10.0.0.1");
}

TEST_F(Window, DeleteTheSelectedEntry) {
    TForm1 form;
    form.AppendHostEntries({"a : 1", "b : 2", "c : 3"});
    form.ListBoxStatus->addItems({"On", "Off", "On"});
    form.btnDelete->click();  // nothing selected
    EXPECT_EQ(form.ListBoxAlias_IP->count(), 3);
    form.ListBoxAlias_IP->setCurrentRow(1);
    form.Delete1->trigger();
    EXPECT_EQ(Items(form.ListBoxAlias_IP), (QStringList{"a : 1", "c : 3"}));
    EXPECT_EQ(form.ListBoxStatus->count(), 3) << "the status column keeps its rows";
    EXPECT_EQ(form.ListBoxAlias_IP->selectedItems().size(), 0);
}

TEST_F(Window, PingAllMarksEachHost) {
    REQUIRE_RAW_SOCKETS();
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    ASSERT_TRUE(AddSilentHosts());
    TForm1 form;
    form.AppendHostEntries({"self : 127.0.0.1", "silent : 10.99.0.2", "ghost : no-such-host.invalid", "x127.0.0.1y"});
    form.ListBoxStatus->addItem(QStringLiteral("stale"));
    form.PingAll1->trigger();
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "Off", "Off", "On"}));
    const QStringList lines = LogLines(form);
    ASSERT_EQ(lines.size(), 12) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "Pinging \"127.0.0.1\"...");
    EXPECT_TRUE(kLoopbackReply.match(lines[1]).hasMatch());
    EXPECT_EQ(lines[2], kEnd);
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"Pinging \"10.99.0.2\"...", "Request timed out.", kEnd}));
    EXPECT_EQ(lines.mid(6, 3), (QStringList{"Pinging \"no-such-host.invalid\"...", "Request timed out.", kEnd}));
    EXPECT_EQ(lines[9], "Pinging \"127.0.0.1\"...") << "the entry without ':' loses its first and last byte";
    EXPECT_TRUE(form.btnPingAll->isEnabled());
}

TEST_F(Window, PingAllOverAnEmptyList) {
    TForm1 form;
    form.ListBoxStatus->addItems({"On", "Off"});
    form.btnPingAll->click();
    EXPECT_EQ(form.ListBoxStatus->count(), 0);
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
}

TEST_F(Window, ListFileLoadsAtCreationAndSaves) {
    const std::string bytes =
        "pc1 : 127.0.0.1\r\nb\xE4"
        "cker : 10.0.0.1\nlast";
    WriteBytes("PClist.txt", bytes);
    TForm1 form;
    form.FormCreate(&form);
    ASSERT_EQ(form.ListBoxAlias_IP->count(), 3);
    EXPECT_EQ(form.ListBoxAlias_IP->item(1)->text(), QString::fromUtf8("b\xEF\xBF\xBD"
                                                                       "cker : 10.0.0.1"))
        << "invalid bytes show as replacement characters";
    form.btnSave->click();
    const std::string saved =
        "pc1 : 127.0.0.1\r\nb\xE4"
        "cker : 10.0.0.1\r\nlast\r\n";
    EXPECT_EQ(ReadBytes("PClist.txt"), saved) << "entries go back byte for byte";
    form.AppendHostEntries({"new : 1"});
    form.btnExitClick(&form);
    EXPECT_EQ(ReadBytes("PClist.txt"), saved) << "nothing is saved at exit";
}

TEST_F(Window, FailedSaveAndUnreadableListWarn) {
    std::filesystem::create_directory("PClist.txt");
    TForm1 form;
    form.FormCreate(&form);  // a folder of that name counts as no file, silently
    form.AppendHostEntries({"a : 1"});
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.SaveList1->trigger();
    ASSERT_EQ(driver.Seen.size(), 1);
    // Named with its folder, so that the user knows which file it is.
    EXPECT_TRUE(driver.Seen[0].startsWith(
        QString::fromStdString("Quorvane|Could not save the host list \"" + folder.File("PClist.txt") + "\": ")))
        << driver.Seen[0].toStdString();
    EXPECT_TRUE(std::filesystem::is_directory("PClist.txt"));

    std::filesystem::remove("PClist.txt");
    ASSERT_EQ(symlink("PClist.txt", "PClist.txt"), 0);
    TForm1 second;
    TModalDriver loadDriver({TModalDriver::CloseMessageBox()});
    second.FormCreate(&second);
    ASSERT_EQ(loadDriver.Seen.size(), 1);
    EXPECT_TRUE(loadDriver.Seen[0].contains("Could not read the host list")) << loadDriver.Seen[0].toStdString();
    EXPECT_EQ(second.ListBoxAlias_IP->count(), 0);
}

TEST_F(Window, AboutBox) {
    TForm1 form;
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.About1->trigger();
    ASSERT_EQ(driver.Seen.size(), 1);
    EXPECT_TRUE(driver.Seen[0].startsWith("About|Quorvane   \n\n")) << driver.Seen[0].toStdString();
}

namespace {
struct TThrowingWindow {
    void Fail(QObject*) { throw std::runtime_error("boom from a handler"); }
};
class TThrowingObject : public QObject {
public:
    bool event(QEvent* AEvent) override {
        if (AEvent->type() == QEvent::User) throw std::runtime_error("boom from an event");
        return QObject::event(AEvent);
    }
};
}  // namespace

TEST_F(Window, EscapingExceptionsReachAMessageBox) {
    TThrowingWindow window;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, GuardedHandler(&window, &TThrowingWindow::Fail, &button));
    TModalDriver driver({TModalDriver::CloseMessageBox(), TModalDriver::CloseMessageBox()});
    button.click();
    TThrowingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(driver.Seen.size(), 2);
    EXPECT_EQ(driver.Seen[0], "Quorvane|boom from a handler");
    EXPECT_EQ(driver.Seen[1], "Quorvane|boom from an event");
}

TEST_F(Window, TabLeavesTheLog) {
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo1->setPlainText(QStringLiteral("note"));
    form.Memo1->setFocus();
    ASSERT_TRUE(form.Memo1->hasFocus());
    // Through the window system's key path, as a user's key press comes.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.btnPingAll) << "Tab moves on along the tab order";
    EXPECT_EQ(form.Memo1->toPlainText(), "note") << "no tab character typed";
    QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
}

// Commands run from the pump of another command: each one pings the hosts it
// announced.
class WindowNesting : public Window {
protected:
    void SetUp() override {
        if (!RawSocketUnavailable().empty()) GTEST_SKIP() << "SKIPPED: " << RawSocketUnavailable();
        net = std::make_unique<TPrivateNetwork>();
        if (!net->Failure().empty()) GTEST_SKIP() << "SKIPPED: " << net->Failure();
    }
    std::unique_ptr<TPrivateNetwork> net;
    TForm1 form;
};

TEST_F(WindowNesting, PingAllInsidePingsPump) {
    form.AppendHostEntries({"two : 127.0.0.2", "three : 127.0.0.3"});
    QTimer::singleShot(0, form.PingAll1, &QAction::trigger);
    form.btnPing->click();
    ExpectLog(LogLines(form), {PingingLine(1), 1,                                 //
                               PingingLine(2), 2, kEnd, PingingLine(3), 3, kEnd,  // the nested Ping All
                               1, 1, kEnd});
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On"}));
    EXPECT_EQ(form.IdIcmpClient1->Host, "127.0.0.1");
}

TEST_F(WindowNesting, PingInsidePingAllsPump) {
    form.AppendHostEntries({"two : 127.0.0.2", "three : 127.0.0.3"});
    QTimer::singleShot(0, form.btnPing, &QPushButton::click);
    form.PingAll1->trigger();
    ExpectLog(LogLines(form), {PingingLine(2), 2,              //
                               PingingLine(1), 1, 1, 1, kEnd,  // the nested Ping
                               kEnd, PingingLine(3), 3, kEnd});
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On"}));
}

TEST_F(WindowNesting, DeleteDuringPingAllShiftsTheRows) {
    form.AppendHostEntries({"one : 127.0.0.1", "two : 127.0.0.2", "three : 127.0.0.3"});
    QTimer::singleShot(0, &form, [this] {
        form.ListBoxAlias_IP->setCurrentRow(0);
        form.btnDelete->click();
    });
    form.PingAll1->trigger();
    // The second entry moved up into the row already done: the run skips it.
    ExpectLog(LogLines(form), {PingingLine(1), 1, kEnd, PingingLine(3), 3, kEnd});
    EXPECT_EQ(Items(form.ListBoxAlias_IP), (QStringList{"two : 127.0.0.2", "three : 127.0.0.3"}));
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On"}));
}

TEST_F(WindowNesting, ExceptionBoxDuringPingAllShowsTheLogSoFar) {
    form.AppendHostEntries({"one : 127.0.0.1", "two : 127.0.0.2", "three : 127.0.0.3"});
    // A command that throws, run from the pump that follows the second exchange.
    TThrowingWindow thrower;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     GuardedHandler(&thrower, &TThrowingWindow::Fail, &button));
    // The second host's reply is the last one reported: the pump after its exchange.
    const uint16_t second = form.IdIcmpClient1->SequenceCounter() + 1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &button, [&] {
        if (form.IdIcmpClient1->LastStatus.Sequence != second) return;
        watch.stop();
        button.click();
    });
    watch.start(0);
    QStringList logAtTheBox;
    TModalDriver driver({[&](QWidget* ABox) {
        logAtTheBox = LogLines(form);
        TModalDriver::CloseMessageBox()(ABox);
    }});
    form.PingAll1->trigger();
    ASSERT_EQ(driver.Seen, (QStringList{"Quorvane|boom from a handler"}));
    ExpectLog(logAtTheBox, {PingingLine(1), 1, kEnd, PingingLine(2), 2});
    ExpectLog(LogLines(form), {PingingLine(1), 1, kEnd, PingingLine(2), 2, kEnd, PingingLine(3), 3, kEnd});
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On", "On"}));
}

// Ping All with requests in flight: the hosts ahead have been sent to while a
// command runs from the pump; 10.99.0.2 and 10.99.0.3 are silent.
class WindowInFlight : public WindowNesting {
protected:
    void SetUp() override {
        WindowNesting::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(AddSilentHosts());
    }
    // Runs Ping All with ACommand run once from the pump after the first
    // host's exchange; the milliseconds the run took.
    qint64 PingAllWith(std::function<void()> ACommand) {
        QTimer::singleShot(0, &form, std::move(ACommand));
        QElapsedTimer timer;
        timer.start();
        form.PingAll1->trigger();
        return timer.elapsed();
    }
    const QString kSilent = QStringLiteral("Pinging \"10.99.0.2\"...");
    const QString kTimedOut = QStringLiteral("Request timed out.");
    // Well below the 3000 ms a silent host's request waits.
    static constexpr qint64 kNoWaitMs = 2000;
};

TEST_F(WindowInFlight, DeleteDropsTheRequestThatWentToTheDeletedHost) {
    form.AppendHostEntries({"one : 127.0.0.1", "silent : 10.99.0.2", "two : 127.0.0.2", "three : 127.0.0.3"});
    const qint64 ms = PingAllWith([this] {
        form.ListBoxAlias_IP->setCurrentRow(1);
        form.btnDelete->click();
    });
    // Row 1 now holds 127.0.0.2: the request out for 10.99.0.2 is not its
    // answer, and the run does not wait for it.
    ExpectLog(LogLines(form), {PingingLine(1), 1, kEnd, PingingLine(2), 2, kEnd, PingingLine(3), 3, kEnd});
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On", "On"}));
    EXPECT_LT(ms, kNoWaitMs);
}

TEST_F(WindowInFlight, AddedHostsAreReached) {
    form.AppendHostEntries({"one : 127.0.0.1", "silent : 10.99.0.2"});
    PingAllWith([this] { form.AppendHostEntries({"four : 127.0.0.4"}); });
    ExpectLog(LogLines(form), {PingingLine(1), 1, kEnd, kSilent, kTimedOut, kEnd, PingingLine(4), 4, kEnd});
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "Off", "On"}));
}

TEST_F(WindowInFlight, PingFromThePumpKeepsTheRunsAnswers) {
    form.AppendHostEntries({"two : 127.0.0.2", "silent : 10.99.0.2", "three : 127.0.0.3"});
    const qint64 ms = PingAllWith([this] { form.btnPing->click(); });
    ExpectLog(LogLines(form), {PingingLine(2), 2,               //
                               PingingLine(1), 1, 1, 1, kEnd,   // the nested Ping
                               kEnd, kSilent, kTimedOut, kEnd,  //
                               PingingLine(3), 3, kEnd});       // answered during the nested Ping
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "Off", "On"}));
    EXPECT_LT(ms, 3000 + 1500) << "the silent host's request left before the nested Ping";
}

TEST_F(WindowInFlight, SecondPingAllNeitherTakesNorLosesTheOuterAnswers) {
    form.AppendHostEntries({"two : 127.0.0.2", "silent : 10.99.0.2", "three : 127.0.0.3"});
    const qint64 ms = PingAllWith([this] { form.PingAll1->trigger(); });
    ExpectLog(LogLines(form), {PingingLine(2), 2,                                                           //
                               PingingLine(2), 2, kEnd, kSilent, kTimedOut, kEnd, PingingLine(3), 3, kEnd,  // inner
                               kEnd, kSilent, kTimedOut, kEnd, PingingLine(3), 3, kEnd});
    // The inner run empties the column and fills it; the outer one goes on appending.
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "Off", "On", "On", "Off", "On"}));
    // Both silent requests ran out side by side, not one after the other.
    EXPECT_LT(ms, 3000 + 1500);
}

TEST_F(WindowInFlight, ClosingTheWindowEndsTheRun) {
    form.AppendHostEntries({"two : 127.0.0.2", "silent : 10.99.0.2", "silent too : 10.99.0.3"});
    form.show();
    const qint64 ms = PingAllWith([this] { form.close(); });
    ExpectLog(LogLines(form), {PingingLine(2), 2, kEnd});
    EXPECT_LT(ms, kNoWaitMs);
    EXPECT_FALSE(form.IdIcmpClient1->Engine.IsOpen()) << "nothing stays in flight after the run";
}

namespace {
// What a count (rows, lines) was when a widget last painted its contents,
// and how long after AStart it first painted at least AAtLeast.
class TCountAtPaint : public QObject {
public:
    TCountAtPaint(QAbstractScrollArea* AWidget, std::function<int()> ACount, const QElapsedTimer* AStart = nullptr,
                  int AAtLeast = 0)
        : FCount(std::move(ACount)), FStart(AStart), FAtLeast(AAtLeast) {
        AWidget->viewport()->installEventFilter(this);
    }
    int Count = -1;
    qint64 FirstAtLeastMs = -1;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint) {
            Count = FCount();
            if (FStart && FirstAtLeastMs < 0 && Count >= FAtLeast) FirstAtLeastMs = FStart->elapsed();
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<int()> FCount;
    const QElapsedTimer* FStart;
    int FAtLeast;
};
}  // namespace

TEST_F(WindowInFlight, HostsDoneShowWhileTheRunWaits) {
    form.AppendHostEntries(
        {"one : 127.0.0.1", "two : 127.0.0.2", "three : 127.0.0.3", "silent : 10.99.0.2", "silent too : 10.99.0.3"});
    form.show();
    // Seen from the first pump of the run that comes a second or more after
    // its first pump: the answers came long before, whatever the painting
    // held back.
    QStringList rowsSeen, linesSeen;
    bool seen = false;
    // And painted by that pump, not held back to a later one: what the
    // status column and the log held when they last painted, as the next
    // pump finds it.
    TCountAtPaint rows(form.ListBoxStatus, [this] { return form.ListBoxStatus->count(); });
    TCountAtPaint lines(form.Memo1, [this] { return static_cast<int>(LogLines(form).size()); });
    int rowsPainted = -1, linesPainted = -1;
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(1000, &form, [&] {
            rowsSeen = Items(form.ListBoxStatus);
            linesSeen = LogLines(form);
            seen = true;
            QTimer::singleShot(0, &form, [&] {
                rowsPainted = rows.Count;
                linesPainted = lines.Count;
            });
        });
    });
    form.PingAll1->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(rowsSeen, (QStringList{"On", "On", "On"}));
    ASSERT_GE(linesSeen.size(), 10) << linesSeen.join('\n').toStdString();
    ExpectLog(linesSeen.mid(0, 10),
              {PingingLine(1), 1, kEnd, PingingLine(2), 2, kEnd, PingingLine(3), 3, kEnd, kSilent});
    EXPECT_GE(rowsPainted, 3);
    EXPECT_GE(linesPainted, 10);
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On", "On", "Off", "Off"}));
}

TEST_F(WindowInFlight, HostsDoneArePaintedWhileTheRunWaitsForASilentHost) {
    form.AppendHostEntries({"one : 127.0.0.1", "two : 127.0.0.2", "three : 127.0.0.3", "silent : 10.99.0.2"});
    form.show();
    QElapsedTimer run;
    // The three answers come at once; the silent host's time-out runs 3 s,
    // with no pump until it ends. Their rows and lines are on the screen
    // within a quarter of a second all the same.
    TCountAtPaint rows(
        form.ListBoxStatus, [this] { return form.ListBoxStatus->count(); }, &run, 3);
    TCountAtPaint lines(
        form.Memo1, [this] { return static_cast<int>(LogLines(form).size()); }, &run, 10);
    run.start();
    form.PingAll1->trigger();
    EXPECT_GE(rows.FirstAtLeastMs, 0);
    EXPECT_LT(rows.FirstAtLeastMs, 1000) << "painted while the silent host was awaited";
    EXPECT_GE(lines.FirstAtLeastMs, 0);
    EXPECT_LT(lines.FirstAtLeastMs, 1000);
    EXPECT_EQ(Items(form.ListBoxStatus), (QStringList{"On", "On", "On", "Off"}));
}

TEST_F(WindowNesting, RequestsLeaveOnceEachInListOrder) {
    // Every echo request that reaches this namespace's loopback, as it arrives.
    const int capture = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    ASSERT_GE(capture, 0);
    form.AppendHostEntries(
        {"one : 127.0.0.1", "two : 127.0.0.2", "ghost : no-such-host.invalid", "three : 127.0.0.3", "x127.0.0.4y"});
    const uint16_t first = form.IdIcmpClient1->SequenceCounter();
    form.PingAll1->trigger();
    const uint16_t ours = static_cast<uint16_t>(getpid() & 0xFFFF);
    std::vector<std::pair<int, uint16_t>> requests;  // last address byte, sequence
    uint8_t datagram[1024];
    for (ssize_t got; (got = recv(capture, datagram, sizeof datagram, MSG_DONTWAIT)) >= 28;) {
        const size_t header = 4u * (datagram[0] & 0x0Fu);
        const uint8_t* icmp = datagram + header;
        if (icmp[0] != 8 || (icmp[4] | (icmp[5] << 8)) != ours) continue;
        requests.emplace_back(datagram[19], static_cast<uint16_t>(icmp[6] | (icmp[7] << 8)));
    }
    close(capture);
    // The name that does not resolve sends nothing and uses no number.
    const std::vector<std::pair<int, uint16_t>> expected = {
        {1, first}, {2, uint16_t(first + 1)}, {3, uint16_t(first + 2)}, {4, uint16_t(first + 3)}};
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(form.IdIcmpClient1->SequenceCounter(), uint16_t(first + 4));
}
