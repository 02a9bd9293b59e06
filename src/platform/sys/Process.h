#pragma once
// Process services: COM start-up (nothing to do here) and the program's own path.
#include <string>

#include "platform/sys/WinTypes.h"

HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// The executable's full path, from /proc/self/exe; empty when it cannot be read.
std::string sysExecutablePath();
// Test seam: makes sysExecutablePath answer `path` (empty restores the real one).
void sysOverrideExecutablePath(const std::string& path);
