// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoSecret.h"

#include <cstring>

#include "IdException.h"
#include "IdStack.h"
#include "RandomBytes.h"

TEchoSecret DrawEchoSecret() {
    TEchoSecret secret;
    const int failed = RandomBytes(secret);
    if (failed != 0) throw EIdSocketError(failed, TIdStack::SocketErrorMessage(failed, std::strerror(failed)));
    return secret;
}
