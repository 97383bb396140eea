// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// What the window shows while a long Ping All goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "PrivateNetwork.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

QStringList Lines(const TForm1& AForm) {
    QStringList lines = AForm.Memo1->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList Rows(const QListWidget* AList) {
    QStringList rows;
    for (int i = 0; i < AList->count(); ++i) rows << AList->item(i)->text();
    return rows;
}

}  // namespace

// Three hosts that answer at once, then two whose requests go unanswered
// (behind a veth pair whose far end drops them) for the whole time-out.
TEST(WindowProgress, HostsDoneShowWhileTheRunWaits) {
    REQUIRE_RAW_SOCKETS();
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    ASSERT_TRUE(TPrivateNetwork::Run(
        "ip link add q0 type veth peer name q1 && ip addr add 10.99.0.1/24 dev q0 && ip link set q0 up && "
        "ip link set q1 up && ip neigh replace 10.99.0.2 lladdr 02:00:00:00:00:02 dev q0 nud permanent && "
        "ip neigh replace 10.99.0.3 lladdr 02:00:00:00:00:03 dev q0 nud permanent"));
    TForm1 form;
    form.AppendHostEntries(
        {"one : 127.0.0.1", "two : 127.0.0.2", "three : 127.0.0.3", "silent : 10.99.0.2", "silent too : 10.99.0.3"});
    form.show();
    // Seen from the first pump of the run that comes a second or more after
    // its first pump: the answers came long before, whatever the painting
    // held back.
    QStringList rowsSeen, linesSeen;
    bool seen = false;
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(1000, &form, [&] {
            rowsSeen = Rows(form.ListBoxStatus);
            linesSeen = Lines(form);
            seen = true;
        });
    });
    form.PingAll1->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(rowsSeen, (QStringList{"On", "On", "On"}));
    const QString end = QStringLiteral("===================== END =====================");
    ASSERT_GE(linesSeen.size(), 10) << linesSeen.join('\n').toStdString();
    for (int host = 0; host < 3; ++host) {
        EXPECT_EQ(linesSeen[3 * host], QStringLiteral("Pinging \"127.0.0.%1\"...").arg(host + 1));
        EXPECT_TRUE(linesSeen[3 * host + 1].startsWith(QStringLiteral("Reply from 127.0.0.%1: ").arg(host + 1)))
            << linesSeen[3 * host + 1].toStdString();
        EXPECT_EQ(linesSeen[3 * host + 2], end);
    }
    EXPECT_EQ(linesSeen[9], "Pinging \"10.99.0.2\"...");
    EXPECT_EQ(Rows(form.ListBoxStatus), (QStringList{"On", "On", "On", "Off", "Off"}));
}
