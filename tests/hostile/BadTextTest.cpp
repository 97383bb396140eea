// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Host text of hostile shape, typed into Edit1 or loaded from the list file:
// every ping still writes its "Pinging" line with the text as it is, one
// "Request timed out." per request and the END line, without crashing,
// without waiting for a reply that cannot come, and without using the text as
// a format. The tests run in a private network namespace, where the lookup of
// these names has nowhere to go and fails at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostileWindow.h"
#include "ListFile.h"
#include "PrivateNetwork.h"
#include "Unit1.h"

namespace {

// Bytes that a format, a terminal, a UTF-8 decoder or a C string could choke on.
constexpr char kHostileRaw[] = "%s%n%x%p %-9999d\t\x01\x1B[2J\x7F\xFF\xC3(\xE4\r\0 . : ";
const std::string kHostileBytes(kHostileRaw, sizeof kHostileRaw - 1);

std::string Cycled(size_t ALength) {
    std::string text;
    while (text.size() < ALength) text += kHostileBytes;
    text.resize(ALength);
    return text;
}

struct THostText {
    const char* Name;
    std::string Bytes;
};

const std::vector<THostText>& HostTexts() {
    static const std::vector<THostText> texts = {
        {"empty", ""},
        {"one space", " "},
        {"one control byte", "\x07"},
        {"one byte that is not UTF-8", "\xFF"},
        {"255 bytes", Cycled(255)},
        {"10000 bytes", Cycled(10000)},
        {"only a format", "%s%n%s%n%s%n%s%n"},
    };
    return texts;
}

// A log line shows at most its first 4096 bytes, then "…".
QString AsLogLine(const std::string& ALine) {
    constexpr size_t kShown = 4096;
    if (ALine.size() <= kShown) return AsLogShowsIt(ALine);
    return AsLogShowsIt(ALine.substr(0, kShown)) + QChar(0x2026);
}

QString PingLog(const std::string& AHost, int ATimeOuts) {
    QString log = AsLogLine("Pinging \"" + AHost + "\"...") + QLatin1Char('\n');
    for (int i = 0; i < ATimeOuts; ++i) log += QStringLiteral("Request timed out.\n");
    return log + kLogEnd + QLatin1Char('\n');
}

// Packets that left through loopback, the only way out of the namespace.
long LoopbackPacketsSent() {
    std::ifstream dev("/proc/thread-self/net/dev");
    std::string line;
    while (std::getline(dev, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line.substr(0, colon).find("lo") == std::string::npos) continue;
        std::istringstream fields(line.substr(colon + 1));
        long value = 0;
        for (int i = 0; i < 10 && fields >> value; ++i) {
        }
        return value;  // the tenth field: packets sent
    }
    return -1;
}

constexpr qint64 kReplyWaitMs = 3000;

}  // namespace

TEST_F(HostileWindow, HostileTextTypedIntoTheEditBox) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    const long sentBefore = LoopbackPacketsSent();
    ASSERT_GE(sentBefore, 0);
    TForm1 form;
    for (const THostText& host : HostTexts()) {
        SCOPED_TRACE(host.Name);
        const QString typed = QString::fromUtf8(host.Bytes.data(), static_cast<qsizetype>(host.Bytes.size()));
        form.Edit1->setText(typed);
        ASSERT_EQ(form.Edit1->text(), typed);
        form.Memo1->clear();
        QElapsedTimer timer;
        timer.start();
        form.btnPing->click();
        EXPECT_LT(timer.elapsed(), kReplyWaitMs) << "waited for a reply";
        const QByteArray sent = typed.toUtf8();
        EXPECT_EQ(LogText(form), PingLog(std::string(sent.constData(), static_cast<size_t>(sent.size())), 3));
        EXPECT_TRUE(form.btnPing->isEnabled());
    }
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore) << "something was sent";
}

TEST_F(HostileWindow, HostileTextLoadedFromTheListFile) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    const long sentBefore = LoopbackPacketsSent();
    ASSERT_GE(sentBefore, 0);
    // The file cannot hold a line feed inside an entry; every other byte stays.
    std::vector<std::string> entries;
    for (const THostText& host : HostTexts()) entries.push_back(std::string("alias : ") + host.Bytes);
    WriteBytes(kListFileName, SerializeList(entries));
    TForm1 form;
    form.FormCreate(&form);
    ASSERT_EQ(form.HostEntries(), entries) << "entries are kept byte for byte";

    QElapsedTimer timer;
    timer.start();
    form.btnPingAll->click();
    EXPECT_LT(timer.elapsed(), kReplyWaitMs) << "waited for a reply";
    QString expected;
    for (const THostText& host : HostTexts()) expected += PingLog(host.Bytes, 1);
    EXPECT_EQ(LogText(form), expected);
    EXPECT_EQ(StatusItems(form), QStringList(static_cast<qsizetype>(entries.size()), QStringLiteral("Off")));
    EXPECT_EQ(LoopbackPacketsSent(), sentBefore) << "something was sent";
}

TEST_F(HostileWindow, TwentyMegabyteEntryIsPingedAndLoggedCut) {
    TPrivateNetwork net;
    REQUIRE_PRIVATE_NETWORK(net);
    // No ":": Ping All pings the whole entry but its first and last byte.
    const std::string entry(20u << 20, 'a');
    TForm1 form;
    form.show();
    form.AppendHostEntries({entry, "after : no-such-host.invalid"});
    form.btnPingAll->click();
    const QString cut = QStringLiteral("Pinging \"") + QString(4096 - 9, QLatin1Char('a')) + QChar(0x2026);
    EXPECT_EQ(LogLines(form), (QStringList{cut, "Request timed out.", kLogEnd, "Pinging \"no-such-host.invalid\"...",
                                           "Request timed out.", kLogEnd}));
    EXPECT_EQ(StatusItems(form), (QStringList{"Off", "Off"}));
    EXPECT_EQ(form.HostEntryAt(0), entry) << "the list keeps the whole entry";
}
