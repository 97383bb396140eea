// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "WindowColours.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLegibleContrast = 4.5;

double Linear(int AChannel) {
    const double c = AChannel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& AColour) {
    const QColor rgb = AColour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

QColor Mix(const QColor& AInk, const QColor& APaper, double AInkShare) {
    auto channel = [AInkShare](int AInkChannel, int APaperChannel) {
        return static_cast<int>(std::lround(AInkShare * AInkChannel + (1 - AInkShare) * APaperChannel));
    };
    const QColor ink = AInk.toRgb();
    const QColor paper = APaper.toRgb();
    return QColor(channel(ink.red(), paper.red()), channel(ink.green(), paper.green()),
                  channel(ink.blue(), paper.blue()));
}

}  // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor CaptionGradientColour(const QPalette& APalette) {
    const QColor highlight = APalette.color(QPalette::Highlight);
    const QColor paper = APalette.color(QPalette::Base);
    const QColor text = APalette.color(QPalette::Text);
    // A third of the highlight; less where a vivid highlight would leave the
    // text too faint on it. The base itself is the palette's own choice.
    for (int thirds = 3; thirds > 0; --thirds) {
        const QColor tint = Mix(highlight, paper, thirds / 9.0);
        if (ContrastRatio(tint, text) >= kLegibleContrast) return tint;
    }
    return paper;
}
