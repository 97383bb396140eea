// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QByteArrayView>
#include <QString>

// A row of the host list or a line of the log shows at most this many bytes.
inline constexpr qsizetype kShownTextLimit = 4096;

// What a row or a log line shows for these bytes (read as UTF-8): all of them,
// or the first kShownTextLimit and "…" when there are more. Laying out and
// painting megabytes of text in one line would stall the window.
QString ShownText(QByteArrayView ABytes);
