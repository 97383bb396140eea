// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window as a native Wayland client (Qt's wayland platform plugin under
// a headless compositor, see with-weston.sh): it opens, and Ping logs three
// replies from 127.0.0.1.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PrivateNetwork.h"
#include "TempFolder.h"
#include "Unit1.h"

TEST(Wayland, OpensAndPingsLoopback) {
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    REQUIRE_RAW_SOCKETS();
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    form.FormCreate(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Edit1->text(), "127.0.0.1");
    form.btnPing->click();
    const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << form.Memo1->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Pinging \"127.0.0.1\"...");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lines[i].startsWith("Reply from 127.0.0.1: bytes=72 ")) << lines[i].toStdString();
    EXPECT_EQ(lines[4], "===================== END =====================");
}
