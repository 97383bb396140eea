// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ModalDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TModalDriver::TModalDriver(std::vector<TStep> ASteps) : FSteps(std::move(ASteps)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start(5);
}

TModalDriver::~TModalDriver() { FTimer.stop(); }

void TModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog may reuse the address of the one before it: mark the ones handled.
    if (!modal || modal->property("testDriven").toBool() || FDone >= FSteps.size()) return;
    modal->setProperty("testDriven", true);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) Seen << box->windowTitle() + QStringLiteral("|") + box->text();
    FSteps[FDone++](modal);
}

TModalDriver::TStep TModalDriver::Type(const QString& AText) {
    return [AText](QWidget* ADialog) {
        auto* field = ADialog->findChild<QLineEdit*>();
        if (field) {
            // Typing replaces the selection, as it would for a user.
            field->insert(AText);
        }
        auto* buttons = ADialog->findChild<QDialogButtonBox*>();
        if (buttons && buttons->button(QDialogButtonBox::Ok)) buttons->button(QDialogButtonBox::Ok)->click();
    };
}

TModalDriver::TStep TModalDriver::Cancel() {
    return [](QWidget* ADialog) {
        if (auto* field = ADialog->findChild<QLineEdit*>()) field->insert(QStringLiteral("typed then cancelled"));
        auto* buttons = ADialog->findChild<QDialogButtonBox*>();
        if (buttons && buttons->button(QDialogButtonBox::Cancel)) buttons->button(QDialogButtonBox::Cancel)->click();
    };
}

TModalDriver::TStep TModalDriver::Escape() {
    return [](QWidget* ADialog) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(ADialog, &press);
    };
}

TModalDriver::TStep TModalDriver::CloseMessageBox() {
    return [](QWidget* ADialog) {
        if (auto* box = qobject_cast<QMessageBox*>(ADialog))
            box->accept();
        else
            ADialog->close();
    };
}
