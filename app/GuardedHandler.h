// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Every button and menu connection goes through this wrapper: an exception must
// not unwind through Qt's event dispatch, so it ends here, in a message box; and
// the button that was pressed has the focus again once its command ends.
#include <exception>

#include "ExceptionDisplay.h"
#include "FocusReturn.h"

template <typename TWindow>
auto GuardedHandler(TWindow* AWindow, void (TWindow::*AHandler)(QObject*), QObject* ASender) {
    return [AWindow, AHandler, ASender]() {
        // Made first, so that it gives the focus back after a message box
        // below has closed too.
        const TFocusReturn focus(ASender);
        try {
            (AWindow->*AHandler)(ASender);
        } catch (...) {
            ShowException(std::current_exception());
        }
    };
}
