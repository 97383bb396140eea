// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include "IdRawBase.h"

// The raw-socket base with its receive time-out offered to users; no behaviour of its own.
class TIdRawClient : public TIdRawBase {
public:
    using TIdRawBase::TIdRawBase;
};
