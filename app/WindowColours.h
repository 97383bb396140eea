// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The window's colours: which are fixed by the layout and which come from the
// desktop's palette, and the contrast between two colours.
#include <QColor>

class QPalette;

// The host list's paper and the ink drawn on it. The layout fixes the paper;
// the ink is fixed with it, so that a dark desktop palette (light text) cannot
// put near-white text on the light green.
inline const QColor kHostListPaper{192, 220, 192};
inline const QColor kHostListInk{0, 0, 0};

// Contrast ratio of two colours as the web content accessibility guidelines
// define it: 1 (same luminance) to 21 (black on white).
double ContrastRatio(const QColor& A, const QColor& B);

// Stands in for the system colour of an active caption's gradient, which has
// no palette role: a light tint of the palette's highlight over its base, kept
// at no less than 4.5:1 against the palette's text.
QColor CaptionGradientColour(const QPalette& APalette);
