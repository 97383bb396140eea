// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: fs.protected_symlinks set to a value (1 unless said
// otherwise) while the object lives. The setting is global to the machine, so
// keep the object's life short. The old value comes back however the test
// process ends: a watcher process puts it back when this process dies without
// doing so.
#include <string>
#include <sys/types.h>

class TProtectedSymlinks {
public:
    explicit TProtectedSymlinks(const char* AValue = "1");
    ~TProtectedSymlinks();
    TProtectedSymlinks(const TProtectedSymlinks&) = delete;
    TProtectedSymlinks& operator=(const TProtectedSymlinks&) = delete;

    // False when the setting could not be changed (then nothing was): Why says why.
    bool Active() const { return FWatcher > 0; }
    const std::string& Why() const { return FWhy; }

private:
    void Restore();

    std::string FPrevious;
    std::string FWhy;
    pid_t FWatcher = -1;
    int FDone = -1;  // write end of the pipe the watcher waits on
};
