// What the fuzz targets reset after every input: one input's console lines
// are forgotten before the next, so that a run of millions of inputs keeps
// no growing set of every distinct line it wrote (and each input's faults
// are written as if it were the first).
#include <gtest/gtest.h>

#include <string>

#include "foundation/Diagnostics.h"
#include "support/DebugCapture.h"
#include "support/FuzzSupport.h"

namespace {

TEST(FuzzReset, AnInputsConsoleLinesAreForgottenBeforeTheNext) {
  DebugCapture debug;
  const std::string fault = "Image::loadJPG - damaged picture:scene";
  const int inputs = 3;
  for (int input = 0; input < inputs; ++input) {
    consoleWarning(fault.c_str());
    consoleWarning(fault.c_str());  // within one input, told once
    fuzzResetState();
  }
  EXPECT_EQ(debug.consoleCount(fault), inputs);
}

}  // namespace
