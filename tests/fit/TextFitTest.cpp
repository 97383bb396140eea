// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// No text of the window is clipped, whichever fonts stand in for the
// layout's: measured with the fonts the window really gets. Run once with
// the fonts installed here and once with DejaVu only (see CMakeLists.txt),
// which asks for the family it expects in QUORVANE_EXPECT_FONT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtGlobal>

#include "InputQuery.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

class TextFit : public ::testing::Test {
protected:
    TextFit() : cwd(folder.Path()) {}
    void SetUp() override {
        form.show();
        QApplication::processEvents();
    }
    TTempFolder folder;
    TWorkingDirectory cwd;
    TForm1 form;
};

std::string Family(const QWidget* AWidget) { return QFontInfo(AWidget->font()).family().toStdString(); }

}  // namespace

TEST_F(TextFit, TheExpectedFontsStandIn) {
    const QByteArray expected = qgetenv("QUORVANE_EXPECT_FONT");
    if (expected.isEmpty()) GTEST_SKIP() << "SKIPPED: QUORVANE_EXPECT_FONT names no font family to expect";
    for (const QWidget* widget : {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Label2),
                                  static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.btnPing)})
        EXPECT_EQ(Family(widget).rfind(expected.toStdString(), 0), 0u) << Family(widget);
}

TEST_F(TextFit, LabelsAreNotClipped) {
    for (const QLabel* label : {form.Label1, form.Label2}) {
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const QString text = label->text();
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << text.toStdString() << " in " << Family(label);
        EXPECT_LE(metrics.ascent() + metrics.tightBoundingRect(text).bottom() + 1, room.height())
            << text.toStdString() << " in " << Family(label);
    }
    // The headings still stand over their columns, clear of the group box.
    EXPECT_LE(form.Label1->geometry().right(), form.ListBoxStatus->geometry().left());
    EXPECT_LE(form.Label2->geometry().right(), form.GroupBox1->geometry().left());
    EXPECT_GE(form.Label2->geometry().left(), form.ListBoxStatus->geometry().left());
}

TEST_F(TextFit, ButtonCaptionsAreNotClipped) {
    for (const QPushButton* button :
         {form.btnPing, form.btnAdd, form.btnDelete, form.btnPingAll, form.btnSave, form.btnExit}) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        const QString text = button->text();
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << text.toStdString() << " in " << Family(button);
        EXPECT_LE(metrics.height(), room.height()) << text.toStdString() << " in " << Family(button);
    }
}

TEST_F(TextFit, LogLinesStayWhole) {
    for (const char* line :
         {"Pinging \"255.255.255.255\"...", "Reply from 255.255.255.255: bytes=72 time=2999ms TTL=255",
          "Request timed out.", "===================== END ====================="})
        form.AppendLogLine(line);
    form.AppendLogLine("");
    QApplication::processEvents();
    for (QTextBlock block = form.Memo1->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString() << " in " << Family(form.Memo1);
}

// The Add dialogs are wide enough for the window manager to show their whole
// title ("Add new computer — Quorvane") in the widest title font a Debian
// desktop uses, bold DejaVu Sans of 11 points, beside a close button.
TEST_F(TextFit, AddDialogsShowTheirWholeTitle) {
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    constexpr int kCloseButtonAndMargins = 64;
    QStringList titles;
    std::vector<int> widths;
    auto answer = [&](const QString& AText) {
        QTimer::singleShot(0, [&titles, &widths, AText] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            titles << ShownTitle(dialog->windowTitle());
            widths.push_back(dialog->width());
            dialog->findChild<QLineEdit*>()->setText(AText);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(QStringLiteral("self"));
    QTimer::singleShot(0, [&] { answer(QStringLiteral("127.0.0.1")); });
    form.btnAdd->click();
    ASSERT_EQ(titles.size(), 2);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i], QStringLiteral("Add new computer \u2014 Quorvane"));
        const int needed = QFontMetrics(titleFont).horizontalAdvance(titles[i]) + kCloseButtonAndMargins;
        EXPECT_GE(widths[i], needed) << "dialog " << i << " with " << QFontInfo(titleFont).family().toStdString();
    }
    EXPECT_EQ(form.ListBoxAlias_IP->count(), 1);
}
