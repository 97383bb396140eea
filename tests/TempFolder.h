// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: a fresh folder under /tmp, removed with everything in it.
#include <string>

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& AName) const { return FPath + "/" + AName; }

private:
    std::string FPath;
};

// Makes a folder the working directory for the lifetime of the object.
class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const std::string& APath);
    ~TWorkingDirectory();

private:
    std::string FPrevious;
};

std::string ReadBytes(const std::string& APath);
void WriteBytes(const std::string& APath, const std::string& ABytes);
