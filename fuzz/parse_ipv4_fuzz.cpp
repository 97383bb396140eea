// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any text as an IPv4 literal (never a name lookup). What is accepted must be
// one to four dot-separated decimal parts whose dotted form reads back to the
// same address; for plain decimal text the C library's inet_aton is a second
// opinion (it reads a leading 0 as octal, so such text is left out).
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "IdStack.h"

namespace {

bool DigitsAndDots(std::string_view AText) {
    for (char c : AText)
        if (c != '.' && (c < '0' || c > '9')) return false;
    return true;
}

bool HasLeadingZero(std::string_view AText) {
    for (size_t i = 0; i + 1 < AText.size(); ++i)
        if (AText[i] == '0' && (i == 0 || AText[i - 1] == '.') && AText[i + 1] != '.') return true;
    return false;
}

size_t Parts(std::string_view AText) {
    size_t parts = 1;
    for (char c : AText) parts += c == '.';
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
    uint8_t bytes[4] = {0, 0, 0, 0};
    const bool accepted = TIdStack::ParseIpv4(text, bytes);

    if (accepted) {
        FUZZ_CHECK(!text.empty() && DigitsAndDots(text));
        FUZZ_CHECK(Parts(text) <= 4);
        const std::string dotted = TIdStack::FormatIpv4(bytes);
        uint8_t again[4] = {0, 0, 0, 0};
        FUZZ_CHECK(TIdStack::ParseIpv4(dotted, again));
        FUZZ_CHECK(std::memcmp(bytes, again, 4) == 0);
        if (Parts(text) == 4 && !HasLeadingZero(text)) FUZZ_CHECK(dotted == text);
    }
    if (DigitsAndDots(text) && !HasLeadingZero(text)) {
        const std::string terminated(text);
        in_addr address{};
        const bool libc = inet_aton(terminated.c_str(), &address) != 0;
        FUZZ_CHECK(libc == accepted);
        if (libc) FUZZ_CHECK(std::memcmp(&address, bytes, 4) == 0);
    }
    return 0;
}
