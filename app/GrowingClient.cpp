// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "GrowingClient.h"

#include <algorithm>

QRect FollowClient(const QRect& ALaidOut, TAnchor AAnchor, const QSize& ADesigned, const QSize& AClient) {
    const int wider = AClient.width() - ADesigned.width();
    const int higher = AClient.height() - ADesigned.height();
    const int narrower = std::min(wider, 0);
    // The lists and the log share extra height; the log alone gives height
    // back, for the buttons beside the lists keep theirs.
    const int listsGrow = higher > 0 ? higher / 2 : 0;
    const int logGrow = higher - listsGrow;
    QRect r = ALaidOut;
    switch (AAnchor) {
    case TAnchor::Fixed: break;
    case TAnchor::Right: r.translate(wider, 0); break;
    case TAnchor::HostList: r.setSize(r.size() + QSize(narrower, listsGrow)); break;
    case TAnchor::HostHeading: r.setWidth(r.width() + narrower); break;
    case TAnchor::StatusColumn:
        r.translate(narrower, 0);
        r.setHeight(r.height() + listsGrow);
        break;
    case TAnchor::StatusHeading: r.translate(narrower, 0); break;
    case TAnchor::Log:
        r.translate(0, listsGrow);
        r.setSize(r.size() + QSize(wider, logGrow));
        break;
    }
    return r;
}

QSize SmallestClient(const QSize& ADesigned, const QRect& AHostList, const QRect& ALog) {
    const int width = ADesigned.width() - std::max(0, AHostList.width() - kNarrowestHostList);
    const int height = ADesigned.height() - std::max(0, ALog.height() - kLowestLog);
    return {width, height};
}

TGrowingClient::TGrowingClient(const QSize& ADesigned, QWidget* AParent) : QWidget(AParent), FDesigned(ADesigned) {
    setMinimumSize(ADesigned);
    resize(ADesigned);
}

void TGrowingClient::Anchor(QWidget* AControl, TAnchor AAnchor) {
    FTied.push_back({AControl, AAnchor, AControl->geometry()});
}

void TGrowingClient::resizeEvent(QResizeEvent* AEvent) {
    for (const TTied& t : FTied) t.Control->setGeometry(FollowClient(t.LaidOut, t.Anchor, FDesigned, size()));
    QWidget::resizeEvent(AEvent);
}
