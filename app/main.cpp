// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include <QTimer>
#include <exception>

#include "ExceptionDisplay.h"
#include "QuorvaneApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    TQuorvaneApplication application(argc, argv);
    try {
        TForm1 Form1;
        Form1.FormCreate(&Form1);
        Form1.show();
        QTimer::singleShot(0, &Form1, [&Form1] { Form1.CheckIcmpRights(); });
        application.exec();
    } catch (...) {
        ShowException(std::current_exception());
    }
    return 0;
}
