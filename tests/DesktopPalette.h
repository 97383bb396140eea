// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: desktop palettes to build the window under, and a guard that
// sets one for the whole application and puts the previous one back.
#include <QPalette>

// Every role dark, as a dark desktop theme sets them (light text on dark
// views, buttons and tooltips, a bright blue selection).
QPalette DarkDesktopPalette();
// Only the common roles dark, as an application-level dark mode often sets
// them: tooltips keep the light default.
QPalette PartlyDarkPalette();

class TApplicationPalette {
public:
    explicit TApplicationPalette(const QPalette& APalette);
    ~TApplicationPalette();
    TApplicationPalette(const TApplicationPalette&) = delete;
    TApplicationPalette& operator=(const TApplicationPalette&) = delete;

private:
    QPalette FPrevious;
};
