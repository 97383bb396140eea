// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include "EchoWire.h"

// A fresh secret for one echo request (see TEchoSecret). Raises
// EIdSocketError with the system's code when no random bytes can be had.
TEchoSecret DrawEchoSecret();
