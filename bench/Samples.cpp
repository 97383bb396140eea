// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "Samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Quantile(std::vector<double> ASamples, double AQuantile) {
    if (ASamples.empty()) return 0;
    const double rank = std::ceil(AQuantile * static_cast<double>(ASamples.size()));
    const size_t index = rank < 1 ? 0 : std::min(ASamples.size() - 1, static_cast<size_t>(rank) - 1);
    std::nth_element(ASamples.begin(), ASamples.begin() + static_cast<std::ptrdiff_t>(index), ASamples.end());
    return ASamples[index];
}

std::string Fixed(double AValue, int ADigits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", ADigits, AValue);
    return text;
}

TTable::TTable(std::vector<std::string> AHeader) { FRows.push_back(std::move(AHeader)); }

void TTable::Row(std::vector<std::string> ACells) { FRows.push_back(std::move(ACells)); }

void TTable::Print() const {
    std::vector<size_t> widths;
    for (const auto& row : FRows)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (size_t r = 0; r < FRows.size(); ++r) {
        std::string line;
        for (size_t i = 0; i < FRows[r].size(); ++i) {
            const std::string& cell = FRows[r][i];
            // First column left-aligned (names), the others right-aligned (numbers).
            const std::string pad(widths[i] - cell.size(), ' ');
            line += i == 0 ? cell + pad : pad + cell;
            if (i + 1 < FRows[r].size()) line += "  ";
        }
        std::printf("%s\n", line.c_str());
        if (r == 0) {
            size_t total = 0;
            for (size_t w : widths) total += w + 2;
            std::printf("%s\n", std::string(total - 2, '-').c_str());
        }
    }
    std::fflush(stdout);
}
