// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Host entries: "alias : address" lines of bytes.
#include <string>
#include <string_view>

// The separator that Add puts between alias and address.
inline constexpr std::string_view kEntrySeparator = " : ";

// The entry Add builds, or "" when the alias or the address is empty.
std::string MakeHostEntry(const std::string& AAlias, const std::string& AAddress);

// The address that Ping All sends to: everything after the first ':' but the
// one byte right after it. An entry without ':' loses its first and last byte.
// Positions count bytes.
std::string ExtractAddress(std::string_view AEntry);
