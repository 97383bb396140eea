// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// A style plugin that, loaded into the window, tries what a hostile plugin
// would: open a raw ICMP socket. It writes what happened to the file named by
// QUORVANE_PROBE_REPORT ("raw=opened" or "raw=refused", then "done") and
// gives the window an ordinary style.
#include <QCommonStyle>
#include <QStylePlugin>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TProbeStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "ProbeStyle.json")

public:
    QStyle* create(const QString&) override {
        const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (raw >= 0) close(raw);
        if (const char* path = std::getenv("QUORVANE_PROBE_REPORT")) {
            if (FILE* out = std::fopen(path, "w")) {
                std::fprintf(out, "raw=%s done\n", raw >= 0 ? "opened" : "refused");
                std::fclose(out);
            }
        }
        return new QCommonStyle;
    }
};

#include "ProbeStyle.moc"
