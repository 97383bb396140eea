// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ExtendedAttribute.h"

#include <cerrno>
#include <sys/xattr.h>

TAttributeRead ReadExtendedAttribute(const std::string& APath, const char* AName, size_t AMaxBytes) {
    TAttributeRead read;
    read.Value.resize(AMaxBytes);
    const ssize_t got = getxattr(APath.c_str(), AName, read.Value.data(), read.Value.size());
    if (got < 0) {
        read.Error = errno;
        read.Value.clear();
        return read;
    }
    read.Value.resize(static_cast<size_t>(got));
    return read;
}
