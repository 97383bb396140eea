// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// How often the program under measurement attached a socket filter (the echo
// client's answer filter), so that a benchmark can show which path its
// exchanges took. Counted by a setsockopt of this executable's own that
// stands in front of the C library's; link AnswerFilterCount.cpp only into
// benchmarks that report it.
long AnswerFiltersAttached();
