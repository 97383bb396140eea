// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QIcon>

// The program's icon, drawn in code (the same picture as data/quorvane.svg) so
// that no image plugin is needed.
QIcon AppIcon();
