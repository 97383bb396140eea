// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QApplication>

// The application object: its event dispatch is the last line that stops an
// exception from leaving an event handler and ending the program.
class TQuorvaneApplication : public QApplication {
public:
    TQuorvaneApplication(int& argc, char** argv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// Names the layout's fonts by the families installed on this system with the
// same metrics, without renaming them in the code.
void InstallFontSubstitutions();
