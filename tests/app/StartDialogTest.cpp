// The start dialog: presets from the settings, the resolution, adapter and
// sound-driver lists over display modes injected into the Direct3D layer,
// the dialog procedure, and the dialog loop.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "app/ApplicationGlobals.h"
#include "app/StartDialog.h"
#include "app/AppTestSupport.h"
#include "app/SoundSystem.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dialog/DialogTestSeam.h"
#include "platform/fsound/FSound.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "support/DebugCapture.h"

namespace {

using Texts = std::vector<std::string>;

// The adapter's modes in the order it lists them; the dialog lists them last first.
const std::vector<D3DDISPLAYMODE> adapterModes = {
    {640, 480, 60, D3DFMT_R5G6B5},    {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 0, D3DFMT_A1R5G5B5},
    {800, 600, 75, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 85, D3DFMT_A8R8G8B8},
    {1024, 768, 0, D3DFMT_R8G8B8},    {1280, 1024, 60, D3DFMT_X1R5G5B5}, {1280, 1024, 60, D3DFMT_X4R4G4B4},
};

// Opens the dialog over two scripted adapters, the second with a single 32-bit mode. The dialog
// keeps its state in globals, so the fixture resets them before and after each test, and tests
// that open several dialogs do the same between rows.
class StartDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartDialogState();
    // Injected before the interface is created, so that nothing it reads comes from the machine's
    // real display.
    d3d8OverrideDisplayModes({adapterModes, {{320, 240, 0, D3DFMT_X8R8G8B8}}});
    direct3DInterface = Direct3DCreate8(120);
    ASSERT_NE(direct3DInterface, nullptr);
    // Text and caption are joined with a bar, so that one comparison checks both.
    sysSetMessageBoxHook([this](const MessageBoxRecord& box) { boxes.push_back(box.text + "|" + box.caption); });
  }
  void TearDown() override {
    winResetForTest();
    // TearDown runs even when the assertion in SetUp has failed, so the interface can be null
    // here.
    if (direct3DInterface != nullptr) direct3DInterface->Release();
    direct3DInterface = nullptr;
    d3d8ClearTestSeam();
    sysSetMessageBoxHook(nullptr);
    sysClearFaults();
    sysTakeQuitRequest();
    resetStartDialogState();
    useSettings("");
  }

  // The settings must be in place first, because opening the dialog is what reads the presets. The
  // handle is kept for the helpers below, which work on the dialog opened last.
  HWND open(const char* settings) {
    useSettings(settings);
    dialog = openStartDialog(nullptr);
    return dialog;
  }
  Texts resolutions() { return entriesOf(dialog, kResolutionList, false); }
  LRESULT selected() { return SendDlgItemMessageA(dialog, kResolutionList, LB_GETCURSEL, 0, 0); }
  bool ticked(int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  HWND dialog = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(StartDialogTest, PresetsTickTheirBoxesAndSetTheirFlags) {
  struct Case {
    const char* key;
    int box;
    // Points at the program's own global, so the test sees the flag as the rest of the program
    // would.
    bool* flag;
  };
  const Case cases[] = {
      {"fullScreen", kFullScreenBox, &fullScreenOption},     {"softwareVertex", kSoftwareVertexBox, &softwareVertexOption},
      {"createMidi", kCreateMidiBox, &createMidiOption},     {"16BitTarget", kTarget16BitBox, &target16BitOption},
      {"isGlow", kGlowBox, &glowOption},                     {"isStencil", kStencilBox, &stencilOption},
      {"16BitTextures", kTextures16BitBox, &textures16BitOption},
  };
  for (const Case& preset : cases) {
    SCOPED_TRACE(preset.key);
    std::string settings = std::string(preset.key) + " true";
    ASSERT_NE(open(settings.c_str()), nullptr);
    EXPECT_TRUE(startDialogAlive);
    EXPECT_FALSE(startDialogCancelled);
    // One preset is switched on, then all seven boxes and flags are checked. This catches a key
    // wired to a neighbour's box or flag as well as one that does nothing.
    for (const Case& other : cases) {
      // Compares addresses, which works only because both loops take the cases by reference; a
      // copy would never be equal.
      bool wanted = &other == &preset;
      EXPECT_EQ(*other.flag, wanted) << other.key;
      EXPECT_EQ(ticked(other.box), wanted) << other.key << ": tick and flag agree";
    }
    winResetForTest();
    resetStartDialogState();
  }
  ASSERT_NE(open("fullScreen true"), nullptr);
  // The state at opening is kept apart from fullScreenOption, which the user can still change by
  // clicking.
  EXPECT_TRUE(startedFullScreen);
}

TEST_F(StartDialogTest, TheResolutionListFollowsTheOptionsAndTheWishedSize) {
  struct Case {
    const char* settings;
    Texts entries;
    LRESULT selection;
  };
  const Texts windowed = {"23x23", "100x100", "320x200", "640x480", "480x640", "500x500", "1000x1000", "1024x1024"};
  // 1280x720 is not among the fixed window sizes, so a wished size is put in front of them and
  // selected as entry 0.
  Texts wishedFirst = windowed;
  wishedFirst.insert(wishedFirst.begin(), "1280x720");
  // Full-screen rows show the adapter's modes from last to first, limited to the chosen depth. A
  // refresh rate of 0 adds no Hz part, and the X4R4G4B4 mode appears in neither list. For a wish
  // of 800 by 600 the first match is entry 2, the 60 Hz mode; 333 by 333 matches nothing and
  // leaves entry 0 selected.
  const Case cases[] = {
      {"screenWidth 1280 screenHeight 720", wishedFirst, 0},
      {"", windowed, 0},  // no wished size: no 0 by 0 window
      {"fullScreen true screenWidth 800 screenHeight 600",
       {"1024x768:24", "1024x768:32alpha->85Hz", "800x600:32->60Hz", "800x600:32->75Hz", "640x480:32->60Hz"},
       2},
      {"fullScreen true 16BitTarget true", {"1280x1024:15->60Hz", "800x600:15alpha", "640x480:16->60Hz"}, 0},
      {"fullScreen true screenWidth 333 screenHeight 333",
       {"1024x768:24", "1024x768:32alpha->85Hz", "800x600:32->60Hz", "800x600:32->75Hz", "640x480:32->60Hz"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_NE(open(c.settings), nullptr);
    fillResolutionList(dialog);
    EXPECT_EQ(resolutions(), c.entries);
    EXPECT_EQ(selected(), c.selection);
    EXPECT_EQ(resolutionIndex, c.selection);
    // displayModes runs parallel to the list box: the selected row is also the index of the mode,
    // so the two must have the same length.
    ASSERT_EQ(displayModes.getCount(), static_cast<int32_t>(c.entries.size()));
    winResetForTest();
    resetStartDialogState();
  }
}

// A window size the settings give that no window can have is said once,
// naming the setting, and the dialog starts at its default resolution: a
// window the user can see. The display's largest mode here is 1280 x 1024.
TEST_F(StartDialogTest, AWindowSizeNoWindowCanHaveIsSaidAndTheDefaultIsUsed) {
  const std::string instead = ": no window the display can show, the window is 640 x 480 instead";
  // Only the setting at fault is named: with 800 by 100000 that is the height alone, and with 0 by
  // -1 both are joined in one line. The limit is inclusive, so 1280 by 1024, the size of the
  // largest mode, is accepted. Without any size there is no message and the list keeps its own
  // first entry.
  const struct {
    const char* settings;
    std::string said;  // the settings named, "" for none
    const char* first;
  } rows[] = {
      {"screenWidth 0 screenHeight 480", "screenWidth 0", "640x480"},
      {"screenWidth -800 screenHeight 600", "screenWidth -800", "640x480"},
      {"screenWidth \"800\" screenHeight 600", "screenWidth 0", "640x480"},  // a quoted number reads 0
      {"screenWidth 1e39 screenHeight 480", "screenWidth 0", "640x480"},     // read as missing
      {"screenWidth 800 screenHeight 100000", "screenHeight 100000", "640x480"},
      {"screenWidth 0 screenHeight -1", "screenWidth 0 and screenHeight -1", "640x480"},
      {"screenWidth 1280 screenHeight 1024", "", "1280x1024"},
      {"screenWidth 1024 screenHeight 1024", "", "1024x1024"},
      {"", "", "23x23"},  // no size given: the list as it is
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.settings);
    // A new capture for each row, so the count below does not include the message of an earlier
    // row.
    DebugCapture debug;
    ASSERT_NE(open(row.settings), nullptr);
    fillResolutionList(dialog);
    EXPECT_EQ(resolutions().front(), row.first);
    EXPECT_EQ(selected(), 0);
    int said = 0;
    for (const std::string& line : debug.consoleLines()) {
      // Other console lines are allowed and passed over; only the window size message is counted
      // and compared in full.
      if (line.find("no window the display") == std::string::npos) continue;
      ++said;
      EXPECT_EQ(line, "StartDialog::openStartDialog - setting " + row.said + instead);
    }
    EXPECT_EQ(said, row.said.empty() ? 0 : 1);
    winResetForTest();
    resetStartDialogState();
  }
}

TEST_F(StartDialogTest, AFullScreenListUsesTheWishedSizeUpAndNoWindowOfMinusOneIsOffered) {
  ASSERT_NE(open("screenWidth 800 screenHeight 600"), nullptr);
  fillResolutionList(dialog);
  EXPECT_EQ(resolutions().front(), "800x600");
  // The click changes the option only. The list follows at the next fillResolutionList, so each
  // click here is paired with a call to it.
  dialogClickControl(dialog, kFullScreenBox);
  fillResolutionList(dialog);
  EXPECT_EQ(resolutions()[static_cast<size_t>(selected())], "800x600:32->60Hz");
  // The wish has now been used up and both values are -1. Going back to windows must not turn them
  // into a "-1x-1" entry, which is why the list starts with 23x23 again.
  EXPECT_EQ(wishedWidth, -1);
  EXPECT_EQ(wishedHeight, -1);
  dialogClickControl(dialog, kFullScreenBox);
  fillResolutionList(dialog);
  EXPECT_EQ(resolutions().front(), "23x23");
  for (int i = 0; i < displayModes.getCount(); ++i) {
    EXPECT_GT(displayModes[i].width, 0);
    EXPECT_GT(displayModes[i].height, 0);
  }
}

TEST_F(StartDialogTest, TheListIsRebuiltOnlyWhenItsKeyChanges) {
  ASSERT_NE(open(""), nullptr);
  fillResolutionList(dialog);
  int32_t windowedKey = resolutionListKey;
  // The key sums up the options the list was built from. fillResolutionList compares it with the
  // current options and leaves the list alone when they agree.
  EXPECT_EQ(windowedKey, 1);
  dialogChooseEntry(dialog, kResolutionList, 3);
  EXPECT_EQ(resolutionIndex, 3) << "the user's choice reaches the index";
  // This tick does not matter while windowed, so the key stays 1 and entry 3 stays selected. A
  // rebuild would have put the selection back to 0.
  dialogClickControl(dialog, kTarget16BitBox);
  fillResolutionList(dialog);
  EXPECT_EQ(resolutionListKey, windowedKey) << "a windowed list ignores the bit depth";
  EXPECT_EQ(selected(), 3) << "nothing was rebuilt";

  dialogClickControl(dialog, kFullScreenBox);
  fillResolutionList(dialog);
  // With full screen on, the depth ticked earlier counts at last and the key becomes 1040.
  EXPECT_EQ(resolutionListKey, 16 + 1024);
  EXPECT_EQ(resolutions(), (Texts{"1280x1024:15->60Hz", "800x600:15alpha", "640x480:16->60Hz"}));

  // In Win32, CB_SETCURSEL moves the selection without notifying the dialog. The dialogChooseEntry
  // call after it is what makes the dialog procedure take over the new adapter.
  SendDlgItemMessageA(dialog, kAdapterCombo, CB_SETCURSEL, 1, 0);
  dialogChooseEntry(dialog, kAdapterCombo, 1);
  EXPECT_EQ(adapterIndex, 1);
  fillResolutionList(dialog);
  // The adapter index goes in shifted by 11 bits: index 1 adds 2048, so 1040 becomes 3088 and the
  // list is rebuilt although the options are the same.
  EXPECT_EQ(resolutionListKey, 16 + 1024 + (1 << 11));
  EXPECT_TRUE(resolutions().empty()) << "the second adapter has no 16-bit mode";
}

TEST_F(StartDialogTest, AdapterAndSoundDriverLists) {
  ASSERT_NE(open(""), nullptr);
  Texts adapters = entriesOf(dialog, kAdapterCombo, true);
  ASSERT_EQ(adapters.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
  // what follows it is left open.
  EXPECT_EQ(adapters[0].rfind("Display :", 0), 0u) << adapters[0];
  EXPECT_EQ(SendDlgItemMessageA(dialog, kAdapterCombo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(boxes.empty());

  // Injected once the dialog is open, so the first filling succeeded and the single box below
  // belongs to this second one.
  sysInjectFault("GetAdapterIdentifier");
  fillAdapterList(dialog);
  EXPECT_EQ(boxes, Texts{"couldn't get adapter|ZirivIzozedu"});
  // Still two entries after a second filling: the list is replaced, not added to. The adapter that
  // failed keeps its row with empty names, so positions still match adapter indexes.
  EXPECT_EQ(entriesOf(dialog, kAdapterCombo, true).size(), 2u) << "the entry is listed all the same";
  EXPECT_EQ(entriesOf(dialog, kAdapterCombo, true)[0], " :");

  Texts drivers = entriesOf(dialog, kSoundDriverCombo, true);
  ASSERT_FALSE(drivers.empty());
  EXPECT_EQ(drivers[0], "NoSound");
  EXPECT_EQ(soundDriverIndex, 0);
  // With music asked for, the system's default output, listed first.
  useSettings("musicOn true");
  fillSoundDriverList(dialog);
  // The number of drivers depends on the machine running the test. Without a device only NoSound
  // is listed, and the index has to stay 0 even though music is wanted.
  EXPECT_EQ(soundDriverIndex, drivers.size() >= 2 ? 1 : 0);
  if (drivers.size() >= 2) EXPECT_EQ(drivers[1], kDefaultOutputName);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kSoundDriverCombo, CB_GETCURSEL, 0, 0), soundDriverIndex);
}

TEST_F(StartDialogTest, StartExitEscapeAndClosingEndTheDialog) {
  enum class End { Start, Exit, Escape, Close, StopSignal };
  struct Case {
    End how;
    bool cancelled;
  };
  // Start is the only way out that does not count as cancelling.
  for (Case c : {Case{End::Start, false}, Case{End::Exit, true}, Case{End::Escape, true}, Case{End::Close, true},
                 Case{End::StopSignal, true}}) {
    SCOPED_TRACE(static_cast<int>(c.how));
    ASSERT_NE(open(""), nullptr);
    switch (c.how) {
      case End::Start:
        dialogClickControl(dialog, kStartButton);
        break;
      case End::Exit:
        dialogClickControl(dialog, kExitButton);
        break;
      case End::Escape:
        SendMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
      case End::Close:
        // A posted message waits in the queue until a loop takes it out, so this case needs
        // runStartDialog. The clicks and the sent key above reach the dialog procedure directly.
        winPostMessage(dialog, WM_CLOSE, 0, 0);
        runStartDialog(dialog);
        break;
      case End::StopSignal:  // SIGINT or SIGTERM while the dialog waits
        sysSetStopSignal(SIGINT);
        runStartDialog(dialog);
        // The stop signal and the quit request that may come with it are process-wide. Left
        // standing, they would end the dialog loops of later tests.
        sysSetStopSignal(0);
        sysTakeQuitRequest();
        break;
    }
    EXPECT_FALSE(startDialogAlive);
    EXPECT_EQ(startDialogCancelled, c.cancelled);
    EXPECT_EQ(GetDlgItem(dialog, kStartButton), nullptr) << "the dialog is gone";
    resetStartDialogState();
  }
}

TEST_F(StartDialogTest, FastStartEndsTheLoopAndAnEarlierQuitHasNoEffect) {
  ASSERT_NE(open("fastStart true"), nullptr);
  // The quit is queued before the loop begins. Fast start must still count as pressing start, so
  // the dialog ends without being cancelled and the quit is used up.
  PostQuitMessage(0);
  runStartDialog(dialog);
  EXPECT_FALSE(startDialogAlive);
  EXPECT_FALSE(startDialogCancelled);
  EXPECT_FALSE(sysIsQuitRequested()) << "the dialog loop took the quit";
  EXPECT_EQ(resolutionIndex, 0);
  // Eight is the number of fixed window sizes. Start relies on resolutionIndex pointing into
  // displayModes, so the list has to be filled before fast start presses the button.
  EXPECT_EQ(displayModes.getCount(), 8) << "the list was built before start was pressed";
}

TEST_F(StartDialogTest, ADialogThatCannotBeMadeReportsNotFound) {
  useSettings("");
  DebugCapture debug;
  sysInjectFault("CreateWindowExA");
  EXPECT_EQ(openStartDialog(nullptr), nullptr);
  EXPECT_TRUE(debug.contains("Not found"));
  // The flag has to stay false on failure, because the dialog loop runs for as long as it is set.
  EXPECT_FALSE(startDialogAlive) << "no loop would wait for it";
}

}  // namespace
