// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "TempFolder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

TTempFolder::TTempFolder() {
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

TWorkingDirectory::TWorkingDirectory(const std::string& APath) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) FPrevious = here;
    if (chdir(APath.c_str()) != 0) throw std::runtime_error("chdir failed: " + APath);
}

TWorkingDirectory::~TWorkingDirectory() {
    if (!FPrevious.empty()) (void)chdir(FPrevious.c_str());
}

std::string ReadBytes(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& APath, const std::string& ABytes) {
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}
