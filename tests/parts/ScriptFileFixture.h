#pragma once
// The scripted part's readers on files of the test's own: a misc directory
// in a temporary directory, one text written there per case, and the debug
// lines captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/AppTestSupport.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

class ScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override { useSettings(("miscPath \"" + misc.path() + "\"").c_str()); }
  void TearDown() override {
    useSettings("");
    sysTakeQuitRequest();
  }

  // The misc file `name`.txt with exactly this text.
  void write(const std::string& name, const std::string& text) {
    FILE* file = std::fopen(misc.file(name + ".txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // The reports that name a file and a line.
  int reportsOfLine(int line) const {
    int found = 0;
    for (const std::string& text : debug.lines()) {
      const bool namesFile = text.find(misc.path()) != std::string::npos;
      if (namesFile && text.find(" line " + std::to_string(line) + ")") != std::string::npos) ++found;
    }
    return found;
  }

  // A console line on the misc file `name`.txt: `text` and the file, or,
  // with a line, `text` and "(<file> line <line>)", with ", and <more> more"
  // for the faults after the first.
  std::string told(const std::string& text, const std::string& name, int line, int more = 0) const {
    const std::string file = misc.file(name + ".txt");
    if (line == 0) return text + file;
    const std::string others = more > 0 ? ", and " + std::to_string(more) + " more" : "";
    return text + " (" + file + " line " + std::to_string(line) + others + ")";
  }

  TempDir misc;
  DebugCapture debug;
};
