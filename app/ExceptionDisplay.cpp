// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ExceptionDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

void ShowException(std::exception_ptr AError) {
    QString text;
    try {
        std::rethrow_exception(std::move(AError));
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
