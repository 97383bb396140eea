// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window for a user who may open no ICMP socket: one warning at start-up,
// pings that time out, and everything else as usual.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>

#include "ModalDriver.h"
#include "TempFolder.h"
#include "Unit1.h"

TEST(NoIcmpRights, WarnsOnceAndKeepsWorking) {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    if (!expected || std::string(expected) != "none") GTEST_SKIP() << "SKIPPED: only for a user without ICMP rights";
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    form.FormCreate(&form);
    {
        TModalDriver driver({TModalDriver::CloseMessageBox()});
        form.CheckIcmpRights();
        ASSERT_EQ(driver.Seen.size(), 1);
        // The build tree has no helper beside the program: the warning says
        // so and names no setcap line for a file that is not there.
        EXPECT_TRUE(driver.Seen[0].contains("is not installed at ")) << driver.Seen[0].toStdString();
        EXPECT_TRUE(driver.Seen[0].contains("/libexec/quorvane/quorvane-icmp-helper")) << driver.Seen[0].toStdString();
        EXPECT_FALSE(driver.Seen[0].contains("setcap")) << driver.Seen[0].toStdString();
        EXPECT_TRUE(driver.Seen[0].contains("install Quorvane properly")) << driver.Seen[0].toStdString();
        EXPECT_TRUE(driver.Seen[0].contains("net.ipv4.ping_group_range")) << driver.Seen[0].toStdString();
    }
    form.btnPing->click();
    EXPECT_EQ(form.Memo1->toPlainText(),
              "Pinging \"127.0.0.1\"...\nRequest timed out.\nRequest timed out.\nRequest timed out.\n"
              "===================== END =====================\n");
    form.AppendHostEntries({"self : 127.0.0.1"});
    form.btnPingAll->click();
    ASSERT_EQ(form.ListBoxStatus->count(), 1);
    EXPECT_EQ(form.ListBoxStatus->item(0)->text(), "Off");
    form.btnSave->click();
    EXPECT_EQ(ReadBytes(folder.File("PClist.txt")), "self : 127.0.0.1\r\n");
}
