// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// A Qt generic plugin that the package check loads into the installed program
// (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=quorvanepingdriver). The program
// has no command line, so this is how the check drives the installed binary as
// a user would, without a test hook in it: once the window is up it reports
// whether this process itself may open an ICMP socket (so a reply can only
// have come through the helper), clicks Ping and prints the log. A start-up
// warning is printed instead and ends the run. Every line it prints begins
// with "driver: "; the last is "driver: done".
#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
constexpr int kPollLimit = 300;  // 30 s: three time-outs of 3 s fit well

void Say(const QString& ALine) {
    std::printf("driver: %s\n", ALine.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString SocketVerdict(int AType) {
    const int fd = ::socket(AF_INET, AType, IPPROTO_ICMP);
    if (fd >= 0) {
        ::close(fd);
        return "opened";
    }
    return QString("refused (%1)").arg(std::strerror(errno));
}

QPushButton* FindPingButton() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Ping") return button;
    }
    return nullptr;
}

int AnswerLines(const QString& ALog) {
    return ALog.count("Reply from") + ALog.count("Request timed out.") + ALog.count("Destination") +
           ALog.count("TTL expired");
}

class TPingDriver : public QObject {
public:
    TPingDriver() {
        FTimer.setInterval(kPollMs);
        connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start();
    }

private:
    void Poll() {
        if (++FPolls > kPollLimit) return Finish("gave up waiting");
        if (FPolls == 1) {
            Say("raw socket: " + SocketVerdict(SOCK_RAW));
            Say("ping socket: " + SocketVerdict(SOCK_DGRAM));
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Say("warning shown: " + box->text().replace('\n', ' '));
            box->close();
            return Finish("warning");
        }
        if (!FLog) return ClickPing();
        if (AnswerLines(FLog->toPlainText()) >= 3) Finish("answered");
    }

    void ClickPing() {
        QPushButton* button = FindPingButton();
        if (!button) return;
        FLog = button->window()->findChild<QPlainTextEdit*>();
        if (!FLog) return Finish("no log box");
        // Ping runs its exchanges within the click and pumps the queue between
        // them: no poll may start another click meanwhile.
        FTimer.stop();
        button->click();
        FTimer.start();
    }

    void Finish(const QString& AWhy) {
        FTimer.stop();
        if (FLog)
            for (const QString& line : FLog->toPlainText().split('\n')) Say("log: " + line);
        Say("finished: " + AWhy);
        Say("done");
        QCoreApplication::quit();
    }

    QTimer FTimer;
    QPlainTextEdit* FLog = nullptr;
    int FPolls = 0;
};

}  // namespace

class TPingDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "pingdriver.json")

public:
    QObject* create(const QString&, const QString&) override { return new TPingDriver; }
};

#include "PingDriverPlugin.moc"
