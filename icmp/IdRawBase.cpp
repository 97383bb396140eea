// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdRawBase.h"

TIdRawBase::TIdRawBase(TComponent* AOwner) : TIdComponent(AOwner), FBuffer(8192) {}

TIdRawBase::~TIdRawBase() = default;

void TIdRawBase::SetBufferSize(int AValue) { FBuffer.resize(AValue > 0 ? static_cast<size_t>(AValue) : 0); }
