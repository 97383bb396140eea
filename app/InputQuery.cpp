// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "InputQuery.h"

#include <QInputDialog>
#include <QLineEdit>

QString InputQuery(QWidget* AParent, const QString& ACaption, const QString& APrompt, const QString& ADefault) {
    QInputDialog dialog(AParent);
    dialog.setWindowTitle(ACaption);
    dialog.setLabelText(APrompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(ADefault);
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setMaxLength(255);
        field->selectAll();
    }
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : ADefault;
}
