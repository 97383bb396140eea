// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Gives the focus back to the button that started a command once the command
// ends. A ping command disables its button while it runs, which sends the
// focus on to the next control; a command that opens a dialog hands the focus
// to the dialog. Either way a keyboard user expects to find it on the button
// again, so that the next Space presses the button and does not type into the
// log. Where the user moved the focus on purpose while the command ran, it
// stays where they put it.
#include <QMetaObject>
#include <QPointer>

class QObject;
class QWidget;

class TFocusReturn {
public:
    // ASender is the control that started the command; only a widget that
    // holds the focus at this moment gets it back.
    explicit TFocusReturn(QObject* ASender);
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    void FocusChanged(QWidget* AOld, QWidget* ANow);

    QPointer<QWidget> FButton;
    bool FLeft = false;          // the focus left the button during the command
    bool FLeftToWidget = false;  // ... for a widget (a dialog's may be gone by now)
    QPointer<QWidget> FLeftTo;
    QMetaObject::Connection FWatch;
};
