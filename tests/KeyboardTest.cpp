// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Every command is reachable from the keyboard: Tab walks the controls in
// the layout's order, Return or Space presses the focused button and leaves
// the focus on it once the command ends, the one command without a button
// has the help key, Return in the address box pings it, the Delete key in the
// host list deletes, and the menu's keys work wherever the focus is.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ModalDriver.h"
#include "PrivateNetwork.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    Keyboard() : cwd(folder.Path()) {}
    void SetUp() override {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget* PressOn(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), AKey, AModifiers);
        return QApplication::focusWidget();
    }
    TTempFolder folder;
    TWorkingDirectory cwd;
    TForm1 form;
};

std::string NameOf(QWidget* AWidget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(AWidget);
    return node ? node->text(QAccessible::Name).toStdString() : std::string("nothing");
}

}  // namespace

TEST_F(Keyboard, TabFollowsTheLayoutOrder) {
    const QList<QWidget*> order = {form.btnPingAll, form.ListBoxAlias_IP, form.btnAdd, form.btnExit, form.btnDelete,
                                   form.btnSave,    form.ListBoxStatus,   form.Edit1,  form.btnPing, form.Memo1};
    form.btnPingAll->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form.btnPingAll);
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_EQ(PressOn(Qt::Key_Tab), order[i]) << "after " << NameOf(order[i - 1]) << ", step " << i;
    // The log comes first in the order: one Shift+Tab back from Ping All.
    form.btnPingAll->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(PressOn(Qt::Key_Backtab, Qt::ShiftModifier), form.Memo1);
}

TEST_F(Keyboard, ReturnAndSpacePressTheFocusedButton) {
    for (QPushButton* button :
         {form.btnPing, form.btnAdd, form.btnDelete, form.btnPingAll, form.btnSave, form.btnExit}) {
        // The key is under test here, not the command behind the button.
        QObject::disconnect(button, nullptr, &form, nullptr);
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(button, key);
        EXPECT_EQ(clicked.count(), 3) << button->text().toStdString();
    }
}

TEST_F(Keyboard, HelpKeyOpensAbout) {
    form.ListBoxAlias_IP->setFocus();
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    PressOn(Qt::Key_F1);
    ASSERT_EQ(driver.Seen.size(), 1);
    EXPECT_TRUE(driver.Seen[0].startsWith("About|Quorvane")) << driver.Seen[0].toStdString();
}

namespace {

// One button pressed from the keyboard: what to set up before, and what the
// user sees of its command after.
struct TKeyCommand {
    const char* Name;
    QPushButton* TForm1::*Button;
    Qt::Key Key;
    std::function<void(TForm1&)> Prepare;
    std::function<void(TForm1&)> Check;
};

void PrintTo(const TKeyCommand& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class KeyboardCommand : public Keyboard, public ::testing::WithParamInterface<TKeyCommand> {};

void ExpectLoopbackReplies(TForm1& AForm, int ACount) {
    const QString log = AForm.Memo1->toPlainText();
    EXPECT_EQ(log.count(QStringLiteral("Reply from 127.0.0.1: ")), ACount) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("===================== END =====================")))
        << log.toStdString();
}

const auto kNothing = [](TForm1&) {};
const auto kPingChecks = [](TForm1& AForm) { ExpectLoopbackReplies(AForm, 3); };
const auto kOneHost = [](TForm1& AForm) { AForm.AppendHostEntries({"self : 127.0.0.1"}); };
const auto kPingAllChecks = [](TForm1& AForm) {
    ASSERT_EQ(AForm.ListBoxStatus->count(), 1);
    EXPECT_EQ(AForm.ListBoxStatus->item(0)->text(), "On");
    ExpectLoopbackReplies(AForm, 1);
};
const auto kAddChecks = [](TForm1& AForm) {
    ASSERT_EQ(AForm.ListBoxAlias_IP->count(), 1);
    EXPECT_EQ(AForm.ListBoxAlias_IP->item(0)->text(), "self : 127.0.0.1");
};
const auto kSelectSecond = [](TForm1& AForm) {
    AForm.AppendHostEntries({"a : 127.0.0.1", "b : 127.0.0.2"});
    AForm.ListBoxAlias_IP->setCurrentRow(1);
};
const auto kDeleteChecks = [](TForm1& AForm) {
    ASSERT_EQ(AForm.ListBoxAlias_IP->count(), 1);
    EXPECT_EQ(AForm.ListBoxAlias_IP->item(0)->text(), "a : 127.0.0.1");
};
const auto kSaveChecks = [](TForm1&) { EXPECT_EQ(ReadBytes("PClist.txt"), "self : 127.0.0.1\r\n"); };

}  // namespace

TEST_P(KeyboardCommand, RunsItsCommandAndKeepsTheFocus) {
    const TKeyCommand& c = GetParam();
    REQUIRE_RAW_SOCKETS();
    c.Prepare(form);
    QPushButton* button = form.*c.Button;
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    // Add asks for an alias and an address; the others open no dialog.
    std::unique_ptr<TModalDriver> dialogs;
    if (button == form.btnAdd)
        dialogs = std::make_unique<TModalDriver>(std::vector<TModalDriver::TStep>{
            TModalDriver::Type(QStringLiteral("self")), TModalDriver::Type(QStringLiteral("127.0.0.1"))});
    QTest::keyClick(button, c.Key);
    if (dialogs) {
        EXPECT_EQ(dialogs->Pending(), 0u);
    }
    // A window manager gives the activation back to the window when its
    // dialog closes; the offscreen platform has none.
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(&form);
    c.Check(form);
    EXPECT_EQ(QApplication::focusWidget(), button) << "the focus is on " << NameOf(QApplication::focusWidget());
    // The next key goes to the button again, not into the log.
    const QString log = form.Memo1->toPlainText();
    if (QWidget* focused = QApplication::focusWidget()) QTest::keyClick(focused, Qt::Key_A);
    EXPECT_EQ(form.Memo1->toPlainText(), log);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, KeyboardCommand,
    ::testing::Values(TKeyCommand{"PingReturn", &TForm1::btnPing, Qt::Key_Return, kNothing, kPingChecks},
                      TKeyCommand{"PingSpace", &TForm1::btnPing, Qt::Key_Space, kNothing, kPingChecks},
                      TKeyCommand{"PingAllReturn", &TForm1::btnPingAll, Qt::Key_Return, kOneHost, kPingAllChecks},
                      TKeyCommand{"PingAllSpace", &TForm1::btnPingAll, Qt::Key_Space, kOneHost, kPingAllChecks},
                      TKeyCommand{"AddReturn", &TForm1::btnAdd, Qt::Key_Return, kNothing, kAddChecks},
                      TKeyCommand{"AddSpace", &TForm1::btnAdd, Qt::Key_Space, kNothing, kAddChecks},
                      TKeyCommand{"DeleteReturn", &TForm1::btnDelete, Qt::Key_Return, kSelectSecond, kDeleteChecks},
                      TKeyCommand{"DeleteSpace", &TForm1::btnDelete, Qt::Key_Space, kSelectSecond, kDeleteChecks},
                      TKeyCommand{"SaveReturn", &TForm1::btnSave, Qt::Key_Return, kOneHost, kSaveChecks},
                      TKeyCommand{"SaveSpace", &TForm1::btnSave, Qt::Key_Space, kOneHost, kSaveChecks}),
    [](const ::testing::TestParamInfo<TKeyCommand>& AInfo) { return std::string(AInfo.param.Name); });

// Where the user moves the focus while a command runs, it stays there.
TEST_F(Keyboard, FocusMovedDuringACommandStaysWhereTheUserPutIt) {
    REQUIRE_RAW_SOCKETS();
    form.btnPing->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, form.Edit1, [this] { form.Edit1->setFocus(Qt::TabFocusReason); });
    QTest::keyClick(form.btnPing, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1) << "the focus is on " << NameOf(QApplication::focusWidget());
}

// Exit ends the program: its window closes, so there is no focus to keep.
TEST_F(Keyboard, ReturnAndSpaceOnExitCloseTheWindow) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        TForm1 other;
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.btnExit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(other.btnExit, key);
        EXPECT_FALSE(other.isVisible()) << QKeySequence(key).toString().toStdString();
        EXPECT_TRUE(other.Ending());
    }
}

namespace {

// Where the focus is before the key, by what the user sees.
QWidget* Focus(TForm1& AForm, const char* AName) {
    const QString name = QString::fromLatin1(AName);
    if (name == "address box") return AForm.Edit1;
    if (name == "host list") return AForm.ListBoxAlias_IP;
    if (name == "log") return AForm.Memo1;
    return AForm.btnAdd;
}

struct TKeyRow {
    const char* Name;
    QKeyCombination Key;
    const char* Focus;
    std::function<void(TForm1&)> Prepare;
    std::function<void(TForm1&)> Check;
    bool Pings;
    bool Adds = false;  // answers the Add dialogs
};

void PrintTo(const TKeyRow& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class KeyCommand : public Keyboard, public ::testing::WithParamInterface<TKeyRow> {};

const auto kTwoHostsSecondSelected = [](TForm1& AForm) {
    AForm.AppendHostEntries({"a : 127.0.0.1", "b : 127.0.0.2"});
    AForm.ListBoxAlias_IP->setCurrentRow(1);
};
const auto kBothHostsKept = [](TForm1& AForm) { EXPECT_EQ(AForm.ListBoxAlias_IP->count(), 2); };
const auto kThreeReplies = [](TForm1& AForm) {
    const QString log = AForm.Memo1->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Pinging \"127.0.0.1\"..."))) << log.toStdString();
    ExpectLoopbackReplies(AForm, 3);
};
const auto kClosed = [](TForm1& AForm) {
    EXPECT_FALSE(AForm.isVisible());
    EXPECT_TRUE(AForm.Ending());
};
const auto kSelfAdded = [](TForm1& AForm) {
    ASSERT_EQ(AForm.ListBoxAlias_IP->count(), 1);
    EXPECT_EQ(AForm.ListBoxAlias_IP->item(0)->text(), "self : 127.0.0.1");
};
const auto kOnBesideSelf = [](TForm1& AForm) {
    ASSERT_EQ(AForm.ListBoxStatus->count(), 1);
    EXPECT_EQ(AForm.ListBoxStatus->item(0)->text(), "On");
};

constexpr QKeyCombination kCtrl(Qt::Key AKey) { return QKeyCombination(Qt::ControlModifier, AKey); }

}  // namespace

TEST_P(KeyCommand, RunsWhereTheFocusIs) {
    const TKeyRow& c = GetParam();
    if (c.Pings) REQUIRE_RAW_SOCKETS();
    c.Prepare(form);
    QWidget* focus = Focus(form, c.Focus);
    focus->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), focus);
    std::unique_ptr<TModalDriver> dialogs;
    if (c.Adds)
        dialogs = std::make_unique<TModalDriver>(std::vector<TModalDriver::TStep>{
            TModalDriver::Type(QStringLiteral("self")), TModalDriver::Type(QStringLiteral("127.0.0.1"))});
    QTest::keyClick(focus, c.Key.key(), c.Key.keyboardModifiers());
    if (dialogs) {
        EXPECT_EQ(dialogs->Pending(), 0u);
    }
    c.Check(form);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCommand,
    ::testing::Values(
        TKeyRow{"ReturnInAddressBoxPings", QKeyCombination(Qt::Key_Return), "address box", kNothing, kThreeReplies,
                true},
        TKeyRow{"EnterInAddressBoxPings", QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), "address box", kNothing,
                kThreeReplies, true},
        TKeyRow{"DeleteInHostListDeletes", QKeyCombination(Qt::Key_Delete), "host list", kTwoHostsSecondSelected,
                kDeleteChecks, false},
        TKeyRow{"DeleteInAddressBoxKeepsHosts", QKeyCombination(Qt::Key_Delete), "address box", kTwoHostsSecondSelected,
                kBothHostsKept, false},
        TKeyRow{"DeleteInLogKeepsHosts", QKeyCombination(Qt::Key_Delete), "log", kTwoHostsSecondSelected,
                kBothHostsKept, false},
        TKeyRow{"CtrlSInHostListSaves", kCtrl(Qt::Key_S), "host list", kOneHost, kSaveChecks, false},
        TKeyRow{"CtrlSInAddressBoxSaves", kCtrl(Qt::Key_S), "address box", kOneHost, kSaveChecks, false},
        TKeyRow{"CtrlSInLogSaves", kCtrl(Qt::Key_S), "log", kOneHost, kSaveChecks, false},
        TKeyRow{"CtrlNInHostListAdds", kCtrl(Qt::Key_N), "host list", kNothing, kSelfAdded, false, true},
        TKeyRow{"CtrlNInAddressBoxAdds", kCtrl(Qt::Key_N), "address box", kNothing, kSelfAdded, false, true},
        TKeyRow{"CtrlPInHostListPingsAll", kCtrl(Qt::Key_P), "host list", kOneHost, kOnBesideSelf, true},
        TKeyRow{"CtrlPInAddressBoxPingsAll", kCtrl(Qt::Key_P), "address box", kOneHost, kOnBesideSelf, true},
        TKeyRow{"CtrlQOnAButtonExits", kCtrl(Qt::Key_Q), "button", kNothing, kClosed, false},
        TKeyRow{"CtrlQInLogExits", kCtrl(Qt::Key_Q), "log", kNothing, kClosed, false}),
    [](const ::testing::TestParamInfo<TKeyRow>& AInfo) { return std::string(AInfo.param.Name); });

// The menu shows each command's key beside it.
TEST_F(Keyboard, MenuShowsTheKeys) {
    const std::pair<QAction*, const char*> keys[] = {
        {form.SaveList1, "Ctrl+S"}, {form.Add1, "Ctrl+N"}, {form.PingAll1, "Ctrl+P"},
        {form.Exit1, "Ctrl+Q"},     {form.About1, "F1"},
    };
    for (const auto& [action, key] : keys)
        EXPECT_EQ(action->shortcut().toString().toStdString(), key) << action->text().toStdString();
}
