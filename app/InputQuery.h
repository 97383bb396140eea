// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QString>

class QWidget;

// The title a window with this caption shows in its title bar.
QString ShownTitle(const QString& ACaption);

// A modal one-line input dialog, wide enough to show its whole title.
// Returns the field's text on OK and ADefault on Cancel, Esc or close. The
// field takes at most 255 characters and opens with its text selected.
QString InputQuery(QWidget* AParent, const QString& ACaption, const QString& APrompt, const QString& ADefault);
