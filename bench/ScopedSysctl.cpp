// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ScopedSysctl.h"

#include <fstream>
#include <string>

namespace {

// Words separated by single spaces: the kernel writes some settings with tabs
// ("1\t0") that were given with a space.
std::string ReadSetting(const std::string& APath) {
    std::ifstream in(APath);
    std::string value, word;
    while (in >> word) value += (value.empty() ? "" : " ") + word;
    return value;
}

bool WriteSetting(const std::string& APath, const std::string& AValue) {
    std::ofstream out(APath);
    out << AValue << '\n';
    out.close();
    return static_cast<bool>(out) && ReadSetting(APath) == AValue;
}

}  // namespace

TScopedSysctl::TScopedSysctl(std::string APath, const std::string& AValue) : FPath(std::move(APath)) {
    FPrevious = ReadSetting(FPath);
    FHolds = !FPrevious.empty() && WriteSetting(FPath, AValue);
}

TScopedSysctl::~TScopedSysctl() {
    if (FHolds) WriteSetting(FPath, FPrevious);
}
