// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window on a real X server grows with the user: it opens as laid out
// where the screen has room, within the screen where it has not, and when it
// is made larger the lists grow downwards side by side, the log in both
// directions, and the buttons stay against the right and top edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>
#include <map>

#include "GrowingClient.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

std::string Text(const QRect& ARect) {
    return std::to_string(ARect.x()) + "," + std::to_string(ARect.y()) + " " + std::to_string(ARect.width()) + "x" +
           std::to_string(ARect.height());
}

// The controls whose place the tests follow, with their laid-out geometry.
struct TControl {
    const char* Name;
    QWidget* Widget;
    QRect LaidOut;
};

std::vector<TControl> Controls(TForm1& AForm) {
    return {
        {"host list", AForm.ListBoxAlias_IP, {24, 40, 208, 233}},
        {"status column", AForm.ListBoxStatus, {232, 40, 57, 233}},
        {"address box", AForm.GroupBox1, {304, 24, 113, 73}},
        {"Add", AForm.btnAdd, {312, 111, 100, 33}},
        {"Delete", AForm.btnDelete, {312, 144, 100, 33}},
        {"Ping All", AForm.btnPingAll, {312, 177, 100, 33}},
        {"Save list", AForm.btnSave, {312, 210, 100, 33}},
        {"Exit", AForm.btnExit, {312, 243, 100, 33}},
        {"log", AForm.Memo1, {24, 288, 385, 113}},
    };
}

bool IsButtonSide(const TControl& AControl) { return AControl.LaidOut.left() >= 304; }

// Row k of the status column lies beside row k of the host list, as far as
// both show it.
void ExpectRowsSideBySide(TForm1& AForm, const char* AWhen) {
    const QListWidget* hosts = AForm.ListBoxAlias_IP;
    const QListWidget* status = AForm.ListBoxStatus;
    const int top = hosts->indexAt(QPoint(2, 2)).row();
    EXPECT_GT(hosts->viewport()->height() / 19, 0) << AWhen;
    EXPECT_EQ(status->indexAt(QPoint(2, 2)).row(), top) << AWhen;
    for (int row = top; row < top + hosts->viewport()->height() / 19; ++row) {
        const QRect h = hosts->visualItemRect(hosts->item(row));
        const QRect s = status->visualItemRect(status->item(row));
        EXPECT_EQ(h.top() + hosts->viewport()->y(), s.top() + status->viewport()->y()) << AWhen << ", row " << row;
        EXPECT_EQ(h.height(), s.height()) << AWhen << ", row " << row;
    }
}

void Wheel(QWidget* AViewport, int ANotches) {
    const QPoint at(AViewport->width() / 2, AViewport->height() / 2);
    QWheelEvent wheel(at, AViewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * ANotches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(AViewport, &wheel);
}

// After the window was made larger than it was (ABefore, its controls'
// geometries then): the lists have one height, the log takes the rest, and
// the buttons and the address box kept their place against the right and
// top edges.
void ExpectGrown(TForm1& AForm, const QSize& AClientBefore, const std::map<QWidget*, QRect>& ABefore,
                 const char* AWhen) {
    const QSize client = AForm.centralWidget()->size();
    const int wider = client.width() - AClientBefore.width();
    ASSERT_GT(wider, 0) << AWhen;
    const QRect hosts = AForm.ListBoxAlias_IP->geometry();
    const QRect status = AForm.ListBoxStatus->geometry();
    // Height beyond the layout's goes half to the lists and half to the log;
    // below it (a screen too small for the layout) the log alone gives it up.
    const int extra = client.height() - 417;
    const int listsGrow = std::max(0, extra) / 2;
    EXPECT_EQ(hosts.height(), 233 + listsGrow) << AWhen;
    EXPECT_EQ(status.top(), hosts.top()) << AWhen;
    EXPECT_EQ(status.height(), hosts.height()) << AWhen;
    EXPECT_EQ(status.left(), hosts.right() + 1) << AWhen;
    const QRect log = AForm.Memo1->geometry();
    const QRect logBefore = ABefore.at(AForm.Memo1);
    EXPECT_EQ(log.width(), logBefore.width() + wider) << AWhen;
    EXPECT_EQ(log.height(), 113 + extra - listsGrow) << AWhen;
    EXPECT_GT(log.top(), hosts.bottom()) << AWhen;
    EXPECT_TRUE(AForm.centralWidget()->rect().contains(log)) << AWhen << ": " << Text(log);
    for (const TControl& c : Controls(AForm)) {
        if (!IsButtonSide(c)) continue;
        const QRect before = ABefore.at(c.Widget);
        EXPECT_EQ(c.Widget->geometry(), before.translated(wider, 0)) << AWhen << ": " << c.Name;
    }
}

std::map<QWidget*, QRect> Geometries(TForm1& AForm) {
    std::map<QWidget*, QRect> all;
    for (const TControl& c : Controls(AForm)) all[c.Widget] = c.Widget->geometry();
    return all;
}

}  // namespace

// Run on an X server whose size QUORVANE_SCREEN names, at QT_SCALE_FACTOR 1
// or 2 (see CMakeLists.txt). Xvfb has no window manager: what one does when
// the user maximizes the window, making it as large as the available area,
// is done here by Qt's own maximize where it works and by a resize to that
// area otherwise.
TEST(Grow, WithTheWindow) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "SKIPPED: needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const QByteArray scaleText = qgetenv("QT_SCALE_FACTOR");
    const qreal scale = scaleText.isEmpty() ? 1.0 : scaleText.toDouble();
    const QSize screenPixels = [] {
        const QList<QByteArray> wh = qgetenv("QUORVANE_SCREEN").split('x');
        return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize(1280, 1024);
    }();
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    std::vector<std::string> hosts;
    for (int i = 1; i <= 254; ++i) hosts.push_back("host" + std::to_string(i) + " : 10.50.2." + std::to_string(i));
    form.AppendHostEntries(hosts);
    for (int i = 1; i <= 254; ++i) form.ListBoxStatus->addItem(i % 3 ? QStringLiteral("On") : QStringLiteral("Off"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QScreen* screen = form.screen();
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), scale);
    ASSERT_EQ(screen->geometry().size() * scale, screenPixels);
    const QRect area = screen->availableGeometry();

    // Opened: within the available area; as laid out where that has room.
    EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(form.frameGeometry()))
        << Text(form.frameGeometry()) << " within " << Text(area);
    const QSize laidOut(432, 417);
    const QSize opening = form.sizeHint() + form.frameGeometry().size() - form.geometry().size();
    const bool roomy = area.height() >= opening.height() && area.width() >= opening.width();
    for (const TControl& c : Controls(form)) {
        if (roomy || IsButtonSide(c)) {
            EXPECT_EQ(c.Widget->geometry(), c.LaidOut) << c.Name;
        }
        EXPECT_TRUE(form.centralWidget()->rect().contains(c.Widget->geometry())) << c.Name;
    }
    if (roomy) {
        EXPECT_EQ(form.centralWidget()->size(), laidOut);
        // It cannot be made smaller than laid out.
        EXPECT_EQ(form.centralWidget()->minimumSize(), laidOut);
    } else {
        // The largest size that fits: the log gave the height up, the buttons
        // nothing; and it is the least the window can be made.
        EXPECT_NEAR(form.frameGeometry().height(), area.height(), 1) << Text(form.frameGeometry());
        EXPECT_LT(form.Memo1->height(), 113);
        EXPECT_GE(form.Memo1->height(), kLowestLog);
        EXPECT_EQ(form.centralWidget()->minimumSize(), form.centralWidget()->size());
    }
    ExpectRowsSideBySide(form, "opened");

    // Made larger by the user (as far as the screen has room).
    std::map<QWidget*, QRect> before = Geometries(form);
    QSize clientBefore = form.centralWidget()->size();
    const QSize larger = form.size() + QSize(std::min(150, area.width() - form.frameGeometry().width()),
                                             std::min(120, area.height() - form.frameGeometry().height()));
    form.resize(larger);
    // (QTRY_ macros report to Qt Test, not to GoogleTest: waits are asserted here.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == larger; })) << Text(form.geometry());
    ExpectGrown(form, clientBefore, before, "resized");
    Wheel(form.ListBoxAlias_IP->viewport(), 5);
    EXPECT_GT(form.ListBoxAlias_IP->verticalScrollBar()->value(), 0);
    ExpectRowsSideBySide(form, "resized and scrolled with the wheel");

    // Maximized: as large as the available area.
    before = Geometries(form);
    clientBefore = form.centralWidget()->size();
    form.showMaximized();
    // At a scale of 2 an odd number of device pixels of decoration rounds to
    // one logical pixel more or less.
    const QRect roundedArea = area.adjusted(-1, -1, 1, 1);
    // The window's own frame, as the window system tells it now: the widget's
    // copy lags where only the decorations changed.
    auto maximized = [&] {
        const QSize frame = form.windowHandle()->frameGeometry().size();
        return std::abs(frame.width() - area.width()) <= 1 && std::abs(frame.height() - area.height()) <= 1;
    };
    if (!QTest::qWaitFor(maximized, 2000)) {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("QUORVANE_WINDOW_MANAGER"))
            << "the window manager did not maximize the window: " << Text(form.windowHandle()->frameGeometry());
        form.setGeometry(area);  // no window manager did it
    }
    ASSERT_TRUE(QTest::qWaitFor(maximized)) << Text(form.windowHandle()->frameGeometry()) << " for " << Text(area);
    EXPECT_TRUE(roundedArea.contains(form.windowHandle()->frameGeometry()))
        << Text(form.windowHandle()->frameGeometry());
    ExpectGrown(form, clientBefore, before, "maximized");
    if (roomy) {
        EXPECT_GT(form.ListBoxAlias_IP->height(), 233);
        EXPECT_GT(form.Memo1->height(), 113);
    }
    Wheel(form.ListBoxAlias_IP->viewport(), 40);
    ExpectRowsSideBySide(form, "maximized and scrolled with the wheel");
}

// A row that the host list cuts with an ellipsis shows all of it as a
// tooltip; a row shown whole has none.
TEST(Grow, CutRowsShowTheirWholeText) {
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    const std::string whole = "the printer on the second floor beside the kitchen : printer-2.example.invalid";
    form.AppendHostEntries({"nas : 10.0.0.2", whole});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* hosts = form.ListBoxAlias_IP;
    auto tooltipOver = [&](int ARow) {
        const QPoint at = hosts->visualItemRect(hosts->item(ARow)).center();
        QHelpEvent help(QEvent::ToolTip, at, hosts->viewport()->mapToGlobal(at));
        QApplication::sendEvent(hosts->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipOver(0), QString());
    EXPECT_EQ(tooltipOver(1).toStdString(), whole);
}

// Where each kind of control goes in a client area of another size than the
// layout's 432 x 417.
TEST(Grow, FollowsTheClientArea) {
    struct TRow {
        const char* Case;
        QSize Client;
        TAnchor Anchor;
        QRect LaidOut;
        QRect Expected;
    };
    const QRect hosts(24, 40, 208, 233);
    const QRect log(24, 288, 385, 113);
    const QRect add(312, 111, 100, 33);
    const QRect status(232, 40, 57, 233);
    const QRect statusHeading(240, 16, 44, 16);
    const QRect hostHeading(24, 16, 201, 16);
    const TRow rows[] = {
        {"as laid out: the log", {432, 417}, TAnchor::Log, log, log},
        {"as laid out: a button", {432, 417}, TAnchor::Right, add, add},
        {"larger: the host list grows down by half", {632, 517}, TAnchor::HostList, hosts, {24, 40, 208, 283}},
        {"larger: the status column beside it", {632, 517}, TAnchor::StatusColumn, status, {232, 40, 57, 283}},
        {"larger: the log below, wider and higher", {632, 517}, TAnchor::Log, log, {24, 338, 585, 163}},
        {"larger: a button against the right edge", {632, 517}, TAnchor::Right, add, {512, 111, 100, 33}},
        {"larger: the headings stay", {632, 517}, TAnchor::StatusHeading, statusHeading, statusHeading},
        {"lower: the log alone gives up height", {432, 377}, TAnchor::Log, log, {24, 288, 385, 73}},
        {"lower: the host list keeps its height", {432, 377}, TAnchor::HostList, hosts, hosts},
        {"narrower: the host list narrows", {402, 417}, TAnchor::HostList, hosts, {24, 40, 178, 233}},
        {"narrower: its heading with it", {402, 417}, TAnchor::HostHeading, hostHeading, {24, 16, 171, 16}},
        {"narrower: the status column moves left", {402, 417}, TAnchor::StatusColumn, status, {202, 40, 57, 233}},
        {"narrower: its heading with it", {402, 417}, TAnchor::StatusHeading, statusHeading, {210, 16, 44, 16}},
        {"narrower: the log narrows", {402, 417}, TAnchor::Log, log, {24, 288, 355, 113}},
        {"narrower: a button moves left", {402, 417}, TAnchor::Right, add, {282, 111, 100, 33}},
    };
    for (const TRow& r : rows)
        EXPECT_EQ(FollowClient(r.LaidOut, r.Anchor, QSize(432, 417), r.Client), r.Expected) << r.Case;
    // The least: the buttons whole, the host list and the log at their least.
    EXPECT_EQ(SmallestClient({432, 417}, hosts, log),
              QSize(432 - (208 - kNarrowestHostList), 417 - (113 - kLowestLog)));
}
