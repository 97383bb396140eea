// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The real window on Qt's offscreen platform, as the benchmarks drive it.
#include <string>
#include <vector>

// Chooses the offscreen platform unless the environment names another; call
// before the application object is made.
void UseOffscreenPlatform();

// "Host <k> : 127.a.b.c" for k = 0.. ACount-1, the addresses counting up from
// 127.0.0.1 (1,000 entries end at 127.0.3.232).
std::vector<std::string> LoopbackHostEntries(int ACount);

// 127.0.0.1 + AIndex in host byte order, and as dotted text.
unsigned LoopbackAddress(int AIndex);
std::string LoopbackText(int AIndex);

// Dispatches everything waiting, painting included.
void SettleEvents();
