// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QString>

class QWidget;

// A modal one-line input dialog. Returns the field's text on OK and ADefault on
// Cancel, Esc or close. The field takes at most 255 characters and opens with
// its text selected.
QString InputQuery(QWidget* AParent, const QString& ACaption, const QString& APrompt, const QString& ADefault);
