// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Order statistics of timing samples. Figures on shared machines are noisy, so
// every benchmark reports medians and compares figures taken in the same run.
#include <chrono>
#include <string>
#include <vector>

using TClock = std::chrono::steady_clock;

inline double MillisecondsSince(TClock::time_point AStart) {
    return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}
inline double MicrosecondsSince(TClock::time_point AStart) {
    return std::chrono::duration<double, std::micro>(TClock::now() - AStart).count();
}

// The value below which the fraction AQuantile (0..1) of the samples lie
// (nearest rank). 0 for no samples.
double Quantile(std::vector<double> ASamples, double AQuantile);
inline double Median(const std::vector<double>& ASamples) { return Quantile(ASamples, 0.5); }

// "12.3" style text with ADigits decimals.
std::string Fixed(double AValue, int ADigits);

// A table printed with columns padded to the widest cell.
class TTable {
public:
    explicit TTable(std::vector<std::string> AHeader);
    void Row(std::vector<std::string> ACells);
    void Print() const;

private:
    std::vector<std::vector<std::string>> FRows;
};
