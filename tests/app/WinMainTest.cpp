// The start-up sequence's early ends and their exit statuses: without a
// Direct3D interface, with a start dialog that cannot be made (start-up ends
// instead of waiting for a dialog that never closes), with one that nobody
// would see (no display and no "fastStart"), each after the sweep of what
// killed writes left; and after a stop signal, which ends it where the
// settings are read.
#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/StartDialog.h"
#include "app/WinMain.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/wFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Process.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

TEST(WinMain, StartUpEndsEarlyWithItsExitStatus) {
  TempDir base;
  std::string settingsFile = base.file("demo.cfg");
  std::string unseen = "WinMain - no display for the start dialog: set \"fastStart\" true in " + settingsFile +
                       " to start without it";
  struct Case {
    const char* what;
    const char* settings;
    const char* fault;  // armed before start-up, or ""
    int signal;         // arrived before start-up, or 0
    const char* box;      // the warning box shown, or ""
    std::string console;  // the console's one line (a box logs there too), or ""
    int status;
  };
  const Case cases[] = {
      {"no Direct3D", "fastStart true", "Direct3DCreate8", 0,
       "Couldn't create Direct3D8 interface probably need to set drivers|ZirivIzozedu",
       "ZirivIzozedu: Couldn't create Direct3D8 interface probably need to set drivers", 1},
      {"no dialog", "fastStart true", "CreateWindowExA", 0, "", "Not found", 1},
      {"a dialog nobody would see", "", "", 0, "", unseen, 1},
  };
  String savedBase = baseDirectory;
  sysOverrideExecutablePath(base.file("player"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(settingsFile) << c.settings;
    const std::string killedWrite = base.file(".sample.pkd.zd-tmp-999999999-0");  // beyond any process id
    std::ofstream(killedWrite) << "half";
    std::vector<std::string> boxes;
    sysSetMessageBoxHook([&](const MessageBoxRecord& box) {
      if (box.caption == "ZirivIzozedu") boxes.push_back(box.text + "|" + box.caption);
    });
    DebugCapture debug;
    if (c.fault[0] != '\0') sysInjectFault(c.fault);
    sysSetStopSignal(c.signal);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 5), c.status);
    EXPECT_EQ(boxes, c.box[0] != '\0' ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_EQ(debug.consoleLines(),
              c.console.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.console});
    EXPECT_FALSE(std::ifstream(killedWrite).is_open()) << "what a killed write left";
    EXPECT_FALSE(startDialogAlive);
    EXPECT_EQ(direct3DInterface, nullptr) << "released on the way out";
    sysSetStopSignal(0);
    sysSetMessageBoxHook(nullptr);
    sysClearFaults();
    sysTakeQuitRequest();
    winResetForTest();
    resetStartDialogState();
    useSettings("");
  }
  sysOverrideExecutablePath("");
  baseDirectory = savedBase;
}

// A stop signal during start-up ends the run where the settings are read
// (its file's open, or the tokenizer's next look at the stop request in
// a huge file, not once the whole file has been read), with the status of
// the signal. Run in a child, which the run's end ends; its debug lines go
// to a file as they come, each with the count of entries read by then.
TEST(WinMain, AStopSignalDuringStartUpEndsItWhereTheSettingsAreRead) {
  constexpr int kHugeLines = 20000;
  const struct {
    const char* what;
    int lines;            // "keyN N" lines after "fastStart true"
    bool afterTheOpen;    // the signal comes once the file is open, else before start-up
    int entriesAtMost;
  } rows[] = {
      {"a stop signal before start-up", 0, false, 0},
      {"a stop signal as a huge settings file is read", kHugeLines, true, kHugeLines - 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir base;
    {
      std::ofstream settings(base.file("demo.cfg"));
      settings << "fastStart true\n";
      for (int i = 0; i < row.lines; ++i) settings << "key" << i << " " << i << "\n";
    }
    const std::string log = base.file("debug.txt");
    const pid_t child = fork();
    if (child == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      sysSetDebugSink([out](const std::string& line) {
        const std::string text = line + " | entries " + std::to_string(iniFile.getEntryCount()) + "\n";
        if (write(out, text.data(), text.size()) < 0) _exit(126);
      });
      sysOverrideExecutablePath(base.file("player"));
      if (row.afterTheOpen) {
        wFile::setOpenHook([] { sysSetStopSignal(SIGTERM); });
      } else {
        sysSetStopSignal(SIGTERM);
      }
      _exit(WinMain(nullptr, nullptr, "", 5));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    std::stringstream lines;
    lines << std::ifstream(log).rdbuf();
    const std::string said = "WinMain - stop signal: ending while the settings are read | entries ";
    const size_t at = lines.str().find(said);
    ASSERT_NE(at, std::string::npos) << lines.str();
    EXPECT_LE(std::stoi(lines.str().substr(at + said.size())), row.entriesAtMost) << lines.str();
  }
}

}  // namespace
