// The start-up sequence's early ends and their exit statuses: without a
// Direct3D interface, with a start dialog that cannot be made (start-up ends
// instead of waiting for a dialog that never closes), with one that nobody
// would see (no display and no "fastStart"), and after a stop signal; each
// after the sweep of what killed writes left.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/StartDialog.h"
#include "app/WinMain.h"
#include "foundation/FilePaths.h"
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
      {"a stop signal during start-up", "fastStart true", "", SIGTERM, "", "", 128 + SIGTERM},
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

}  // namespace
