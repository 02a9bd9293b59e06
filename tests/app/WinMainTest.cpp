// The start-up sequence's early ends: without a Direct3D interface, and
// with a start dialog that cannot be made (start-up ends instead of waiting
// for a dialog that never closes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/StartDialog.h"
#include "app/WinMain.h"
#include "foundation/FilePaths.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "support/DebugCapture.h"

namespace {

TEST(WinMain, StartUpEndsWithoutDirect3DOrWithoutTheStartDialog) {
  struct Case {
    const char* fault;
    const char* box;    // the warning box shown, or ""
    const char* trace;  // a debug line written, or ""
  };
  const Case cases[] = {
      {"Direct3DCreate8", "Couldn't create Direct3D8 interface probably need to set drivers|ZirivIzozedu", ""},
      {"CreateWindowExA", "", "Not found"},
  };
  String savedBase = baseDirectory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<std::string> boxes;
    sysSetMessageBoxHook([&](const MessageBoxRecord& box) {
      if (box.caption == "ZirivIzozedu") boxes.push_back(box.text + "|" + box.caption);
    });
    DebugCapture debug;
    sysInjectFault(c.fault);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 5), 0);
    EXPECT_EQ(boxes, c.box[0] != '\0' ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_TRUE(c.trace[0] == '\0' || debug.contains(c.trace)) << c.trace;
    EXPECT_FALSE(startDialogAlive);
    EXPECT_EQ(direct3DInterface, nullptr) << "released on the way out";
    sysSetMessageBoxHook(nullptr);
    sysClearFaults();
    sysTakeQuitRequest();
    winResetForTest();
    resetStartDialogState();
    useSettings("");
  }
  baseDirectory = savedBase;
}

}  // namespace
