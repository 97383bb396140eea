// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// What the window shows while a long Ping All goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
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

// How many rows a list held when its rows were last painted.
class TPaintedRows : public QObject {
public:
    explicit TPaintedRows(QListWidget* AList) : FList(AList) { FList->viewport()->installEventFilter(this); }
    int Rows = -1;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint) Rows = FList->count();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QListWidget* FList;
};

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
    // And painted by that pump, not held back to a later one: the rows the
    // status column held when it last painted, as the next pump finds them.
    TPaintedRows painted(form.ListBoxStatus);
    int rowsPainted = -1;
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(1000, &form, [&] {
            rowsSeen = Rows(form.ListBoxStatus);
            linesSeen = Lines(form);
            seen = true;
            QTimer::singleShot(0, &form, [&] { rowsPainted = painted.Rows; });
        });
    });
    form.PingAll1->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(rowsSeen, (QStringList{"On", "On", "On"}));
    EXPECT_GE(rowsPainted, 3);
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
