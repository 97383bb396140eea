// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <exception>

// Shows an exception that escaped a command in a message box with its text
// (an empty text for anything that is not a std::exception). The program goes on.
void ShowException(std::exception_ptr AError);
