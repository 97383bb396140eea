#pragma once
// Every button and menu connection goes through this wrapper: an exception must
// not unwind through Qt's event dispatch, so it ends here, in a message box.
#include <exception>

#include "ExceptionDisplay.h"

template <typename TWindow>
auto GuardedHandler(TWindow* AWindow, void (TWindow::*AHandler)(QObject*), QObject* ASender) {
    return [AWindow, AHandler, ASender]() {
        try {
            (AWindow->*AHandler)(ASender);
        } catch (...) {
            ShowException(std::current_exception());
        }
    };
}
