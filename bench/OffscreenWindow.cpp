// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "OffscreenWindow.h"

#include <QCoreApplication>
#include <QtGlobal>

void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

unsigned LoopbackAddress(int AIndex) { return 0x7F000001u + static_cast<unsigned>(AIndex); }

std::string LoopbackText(int AIndex) {
    const unsigned address = LoopbackAddress(AIndex);
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::vector<std::string> LoopbackHostEntries(int ACount) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(ACount));
    for (int k = 0; k < ACount; ++k) entries.push_back("Host " + std::to_string(k + 1) + " : " + LoopbackText(k));
    return entries;
}

void SettleEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
