// Every command is reachable from the keyboard: Tab walks the controls in
// the layout's order, Return or Space presses the focused button, and the
// one command without a button has the help key.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ModalDriver.h"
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
    const QList<QWidget*> order = {form.btnPingAll, form.ListBoxAlias_IP, form.btnAdd,  form.btnExit, form.btnDelete,
                                   form.btnSave,    form.ListBoxStatus,   form.Edit1, form.btnPing, form.Memo1};
    form.btnPingAll->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form.btnPingAll);
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_EQ(PressOn(Qt::Key_Tab), order[i]) << "after " << NameOf(order[i - 1]) << ", step " << i;
    // The log comes first in the order: one Shift+Tab back from Ping All.
    form.btnPingAll->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(PressOn(Qt::Key_Backtab, Qt::ShiftModifier), form.Memo1);
}

TEST_F(Keyboard, ReturnAndSpacePressTheFocusedButton) {
    for (QPushButton* button : {form.btnPing, form.btnAdd, form.btnDelete, form.btnPingAll, form.btnSave, form.btnExit}) {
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
