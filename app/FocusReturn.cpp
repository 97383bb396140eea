// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FocusReturn.h"

#include <QApplication>
#include <QWidget>

TFocusReturn::TFocusReturn(QObject* ASender) {
    auto* widget = qobject_cast<QWidget*>(ASender);
    if (!widget || !widget->hasFocus()) return;
    FButton = widget;
    FWatch = QObject::connect(qApp, &QApplication::focusChanged,
                              [this](QWidget* AOld, QWidget* ANow) { FocusChanged(AOld, ANow); });
}

TFocusReturn::~TFocusReturn() {
    QObject::disconnect(FWatch);
    // Exit hides the window: nothing to give back.
    if (!FButton || !FLeft || !FButton->isEnabled() || !FButton->isVisible()) return;
    QWidget* now = QApplication::focusWidget();
    if (now == FButton) return;
    // Still where the command sent it (or on nothing, or on a dialog's control
    // that has gone with the dialog): the user did not move it.
    const bool untouched = now == nullptr || (FLeftToWidget && (FLeftTo.isNull() || now == FLeftTo));
    if (untouched) FButton->setFocus(Qt::OtherFocusReason);
}

void TFocusReturn::FocusChanged(QWidget* AOld, QWidget* ANow) {
    if (FLeft || AOld != FButton) return;
    FLeft = true;
    FLeftToWidget = ANow != nullptr;
    FLeftTo = ANow;
}
