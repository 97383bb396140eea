// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as a host entry. The address is everything after the first ':'
// but the one byte right after it; an entry without ':' loses its first and
// last byte. And whatever Add builds from an alias without ':' gives back
// its address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "HostEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string_view entry(reinterpret_cast<const char*>(AData), ASize);
    const std::string address = ExtractAddress(entry);

    const size_t colon = entry.find(':');
    std::string_view expected;
    if (colon != std::string_view::npos)
        expected = colon + 2 <= entry.size() ? entry.substr(colon + 2) : std::string_view();
    else if (entry.size() >= 2)
        expected = entry.substr(1, entry.size() - 2);
    FUZZ_CHECK(address == expected);

    // Split the same bytes into an alias (up to the first NUL) and an address.
    const size_t nul = entry.find('\0');
    if (nul != std::string_view::npos) {
        const std::string alias(entry.substr(0, nul));
        const std::string typed(entry.substr(nul + 1));
        const std::string built = MakeHostEntry(alias, typed);
        FUZZ_CHECK(built.empty() == (alias.empty() || typed.empty()));
        if (!built.empty() && alias.find(':') == std::string::npos) FUZZ_CHECK(ExtractAddress(built) == typed);
    }
    return 0;
}
