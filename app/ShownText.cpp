// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ShownText.h"

QString ShownText(QByteArrayView ABytes) {
    if (ABytes.size() <= kShownTextLimit) return QString::fromUtf8(ABytes);
    return QString::fromUtf8(ABytes.first(kShownTextLimit)) + QChar(0x2026);
}
