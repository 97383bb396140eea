// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HostEntry.h"

std::string MakeHostEntry(const std::string& AAlias, const std::string& AAddress) {
    if (AAlias.empty() || AAddress.empty()) return {};
    std::string entry;
    entry.reserve(AAlias.size() + kEntrySeparator.size() + AAddress.size());
    entry.append(AAlias).append(kEntrySeparator).append(AAddress);
    return entry;
}

std::string ExtractAddress(std::string_view AEntry) {
    // 1-based positions: p is the first ':' (0 if none), the result starts at
    // p + 2 and is at most L - 2 bytes long.
    const size_t length = AEntry.size();
    const size_t colon = AEntry.find(':');
    const size_t p = colon == std::string_view::npos ? 0 : colon + 1;
    const size_t start = p + 2;
    if (start > length || length < 3) return {};
    size_t count = length - 2;
    if (count > length - start + 1) count = length - start + 1;
    return std::string(AEntry.substr(start - 1, count));
}
