// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Reading one extended attribute of a file, over getxattr(2).
#include <string>

struct TAttributeRead {
    int Error = 0;      // 0, or getxattr's errno: ENOENT no file, ENODATA no such attribute
    std::string Value;  // the attribute's bytes when Error is 0
};

// The attribute AName ("security.capability"...) of APath, following
// symbolic links; a value longer than AMaxBytes fails with ERANGE.
TAttributeRead ReadExtendedAttribute(const std::string& APath, const char* AName, size_t AMaxBytes);
