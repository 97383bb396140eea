// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The window's client area, laid out at one size and made larger or smaller
// by the user or the screen: each control follows the edges it is tied to.
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

// What a control does when the client area is not at its laid-out size.
enum class TAnchor {
    Fixed,          // stays where it was laid out
    Right,          // keeps its distance from the right and top edges (buttons, address box)
    HostList,       // grows downwards; narrows only where the area is narrower than laid out
    HostHeading,    // the heading above the host list: narrows with it
    StatusColumn,   // beside the host list with its top and height: row k stays beside row k
    StatusHeading,  // above the status column, moving with it
    Log,            // below the lists: grows in width and height
};

// The log never gets less than this, a few lines, where the screen is small.
inline constexpr int kLowestLog = 52;
// Nor the host list less than this width.
inline constexpr int kNarrowestHostList = 104;

// Where a control laid out at ALaidOut in a client area of ADesigned size
// lies in one of AClient size. Extra height goes half to the lists and half
// to the log; a lower area takes it from the log alone, whose top stays
// below the buttons; a narrower one from the host list and the log.
QRect FollowClient(const QRect& ALaidOut, TAnchor AAnchor, const QSize& ADesigned, const QSize& AClient);

// The smallest client area in which every control still has room: the
// buttons at full size, the host list and the log at their least.
QSize SmallestClient(const QSize& ADesigned, const QRect& AHostList, const QRect& ALog);

class TGrowingClient : public QWidget {
public:
    TGrowingClient(const QSize& ADesigned, QWidget* AParent);
    // Ties a child, at the geometry it has now (its laid-out one), to the edges.
    void Anchor(QWidget* AControl, TAnchor AAnchor);
    QSize sizeHint() const override { return FDesigned; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    struct TTied {
        QWidget* Control;
        TAnchor Anchor;
        QRect LaidOut;
    };
    QSize FDesigned;
    std::vector<TTied> FTied;
};
