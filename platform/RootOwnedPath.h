// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Whether a program file is as safe to give a capability as the system's own:
// nobody but root can change it, or replace it by changing a folder above it.
#include <string>

// "" when APath (absolute) names a regular file owned by root and writable by
// no one else, reached only through folders and symbolic links that are
// owned by root and that no one else may write. Otherwise says which one is
// not, and why.
std::string WhyNotRootOwned(const std::string& APath);
