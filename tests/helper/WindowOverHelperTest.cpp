// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window as an ordinary user runs it from the installed tree where ping
// sockets are not allowed: it pings through the echo helper, with no warning
// at start-up. Run by with-installed-tree.sh through with-router.sh.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>

#include "ModalDriver.h"
#include "TempFolder.h"
#include "Unit1.h"

TEST(WindowOverHelper, OrdinaryUserPingsWithoutAWarning) {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    if (!expected || std::string(expected) != "helper") GTEST_SKIP() << "SKIPPED: run through with-installed-tree.sh";
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    form.FormCreate(&form);
    {
        TModalDriver driver({TModalDriver::CloseMessageBox()});
        form.CheckIcmpRights();
        EXPECT_TRUE(driver.Seen.empty()) << driver.Seen.join('\n').toStdString();
    }

    form.btnPing->click();
    const QStringList lines = form.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << form.Memo1->toPlainText().toStdString();
    const QRegularExpression reply(QStringLiteral("^Reply from 127\\.0\\.0\\.1: bytes=72 time(<1|=\\d+)ms TTL=64$"));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(reply.match(lines[i]).hasMatch()) << lines[i].toStdString();

    form.AppendHostEntries({"host : 10.50.2.2", "silent : 10.50.2.3"});
    form.btnPingAll->click();
    ASSERT_EQ(form.ListBoxStatus->count(), 2);
    EXPECT_EQ(form.ListBoxStatus->item(0)->text(), "On");
    EXPECT_EQ(form.ListBoxStatus->item(1)->text(), "Off");
}
