// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QScrollBar>
#include <functional>

// A scroll bar whose events all pass through a replaceable handler, so that a
// window can put its own handling in front of the bar's (and call the bar's
// own handling, DefaultWindowProc, from there).
class TWindowProcScrollBar : public QScrollBar {
public:
    using TWindowProc = std::function<bool(QEvent*)>;

    explicit TWindowProcScrollBar(QWidget* AParent = nullptr);

    TWindowProc WindowProc;
    bool DefaultWindowProc(QEvent* AEvent) { return QScrollBar::event(AEvent); }

protected:
    bool event(QEvent* AEvent) override { return WindowProc ? WindowProc(AEvent) : QScrollBar::event(AEvent); }
};
