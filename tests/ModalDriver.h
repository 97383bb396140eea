// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: answers the modal dialogs a command opens, in order. Each step
// receives the active modal widget and must close it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

class TModalDriver : public QObject {
public:
    using TStep = std::function<void(QWidget*)>;
    explicit TModalDriver(std::vector<TStep> ASteps);
    ~TModalDriver() override;

    // Steps not run (dialogs that never showed).
    size_t Pending() const { return FSteps.size() - FDone; }
    // "title|text" of each message box met.
    QStringList Seen;

    // Steps: type text into an input dialog and press OK, or Cancel it; close a message box.
    static TStep Type(const QString& AText);
    static TStep Cancel();
    static TStep Escape();
    static TStep CloseMessageBox();

private:
    void Poll();
    std::vector<TStep> FSteps;
    size_t FDone = 0;
    QTimer FTimer;
};
