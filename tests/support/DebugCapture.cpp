#include "support/DebugCapture.h"

#include <algorithm>

#include "platform/sys/DebugOutput.h"

DebugCapture::DebugCapture() {
  sysSetDebugSink([this](const std::string& line) { captured.push_back(line); });
  sysSetConsoleSink([this](const std::string& line) { console.push_back(line); });
}

DebugCapture::~DebugCapture() {
  sysClearDebugSink();
  sysSetConsoleSink(nullptr);
}

bool DebugCapture::contains(const std::string& line) const { return count(line) > 0; }

int DebugCapture::count(const std::string& line) const {
  return static_cast<int>(std::count(captured.begin(), captured.end(), line));
}
