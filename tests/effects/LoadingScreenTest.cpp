// The loading screen: one frame per opened file, the progress bar against
// "fileCount", the report when it goes, the message pump, and a caller's
// open scene.
#include "effects/LoadingScreen.h"

#include <signal.h>

#include <cmath>
#include <string>

#include "support/DrawerFixture.h"
#include "foundation/wFile.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/win/WinTestSeam.h"

namespace {

class LoadingScreenTest : public PlainViewFixture {
 protected:
  void SetUp() override {
    PlainViewFixture::SetUp();
    saveStandardFontPages();
    Image black;
    black.create(16, 16);
    black.clear(Color(0, 0, 0, 1));
    savePicture("LoadingScreen", black);
    saveFile("opened.txt", "x");
  }
  void TearDown() override {
    LoadingScreen::destroy();
    PlainViewFixture::TearDown();
  }

  void openFiles(int count) {
    for (int i = 0; i < count; ++i) wFile file(String(data.file("opened.txt").c_str()), false);
  }
  uint64_t presents() const { return d3d8GetStatistics().presents; }

  // The bar's colour at the bottom row, within a rounding tolerance.
  bool barAt(int x) {
    const uint32_t colour = pixel(x, 63);
    const Color& bar = LoadingScreen::kBarColor;
    return near(red(colour), bar.r) && near(green(colour), bar.g) && near(blue(colour), bar.b);
  }
  static bool near(int channel, float wanted) { return std::abs(channel - wanted * 255.0f) < 16.0f; }
};

TEST_F(LoadingScreenTest, WithoutAScreenNothingIsDrawn) {
  d3d8ResetStatistics();
  LoadingScreen::update();
  openFiles(2);
  LoadingScreen::destroy();
  EXPECT_EQ(presents(), 0u);
  EXPECT_EQ(debug.count("FileCount:0"), 0);
}

TEST_F(LoadingScreenTest, EveryOpenedFileDrawsAFrameAndTheBarEndsAtTheRightEdgeOnTheLast) {
  const struct {
    const char* settings;
    int frames;
    int barEnd;  // columns covered by the bar after the last frame; 0: no bar
  } rows[] = {{"fileCount 4", 1, 16}, {"fileCount 4", 2, 32}, {"fileCount 4", 4, 64},
              {"fileCount 2", 5, 64},   // more files than counted: the bar stops at the edge
              {"fileCount 0", 3, 0},    // no count: no bar
              {"", 3, 0},               // the setting missing reads as 0
              {"fileCount 1000", 1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "\"" << row.settings << "\", " << row.frames << " frames");
    useDataSettings(row.settings);
    LoadingScreen::create(renderer.get());
    ASSERT_NE(LoadingScreen::getCurrent(), nullptr);
    EXPECT_EQ(LoadingScreen::getCurrent()->getFrameCount(), 0) << "its own files drew nothing";
    d3d8ResetStatistics();
    openFiles(row.frames);
    EXPECT_EQ(presents(), static_cast<uint64_t>(row.frames));
    EXPECT_EQ(LoadingScreen::getCurrent()->getFrameCount(), row.frames);
    if (row.barEnd > 0) {
      EXPECT_TRUE(barAt(row.barEnd - 3));
      if (row.barEnd < 64) {
        EXPECT_FALSE(barAt(row.barEnd + 2));
      }
    } else {
      EXPECT_FALSE(barAt(1));
    }
    EXPECT_LE(green(pixel(60, 4)), 0x10) << "the picture covers the screen";
    LoadingScreen::destroy();
  }
}

uint64_t presentsWhenStopped = 0;
int stops = 0;
void noteStop() {
  presentsWhenStopped = d3d8GetStatistics().presents;
  ++stops;
}

// A loading step that opens no file honours a stop signal too, before its
// frame is drawn.
TEST_F(LoadingScreenTest, AStopSignalIsHonouredAtEveryStepBeforeItsFrame) {
  LoadingScreen::create(renderer.get());
  d3d8ResetStatistics();
  stops = 0;
  sysSetStopRoutine(noteStop);
  sysSetStopSignal(SIGTERM);
  LoadingScreen::update();
  sysSetStopSignal(0);
  sysSetStopRoutine(nullptr);
  sysTakeQuitRequest();  // the frame's message pump took the signal as a quit
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(presentsWhenStopped, 0u);
}

TEST_F(LoadingScreenTest, DestroyReportsTheFramesOnceAndLaterOpensDrawNothing) {
  LoadingScreen::create(renderer.get());
  openFiles(3);
  LoadingScreen::update();
  LoadingScreen::destroy();
  LoadingScreen::destroy();
  EXPECT_EQ(debug.count("FileCount:4"), 1);
  EXPECT_EQ(LoadingScreen::getCurrent(), nullptr);
  d3d8ResetStatistics();
  openFiles(1);
  LoadingScreen::update();
  EXPECT_EQ(presents(), 0u);
}

TEST_F(LoadingScreenTest, ACallersOpenSceneIsClosedForTheFrameAndOpenedAgain) {
  LoadingScreen::create(renderer.get());
  Matrix camera;
  camera.setPosition(0.0f, 0.0f, -5.0f);
  renderer->setCameraMatrix(camera);
  renderer->beginScene();
  renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
  d3d8ResetStatistics();
  LoadingScreen::update();
  EXPECT_EQ(presents(), 1u);
  EXPECT_TRUE(renderer->isSceneOpen());
  EXPECT_TRUE(renderer->getCameraMatrix().equals(camera)) << "the caller's camera is kept";
  // The caller goes on drawing into its reopened scene.
  renderer->setCameraMatrix(Matrix());
  renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
  DeviceQuad green = solid(-10, -10, 10, 10, 10, 0xFF00FF00u);
  draw(green);
  renderer->endScene();
  EXPECT_EQ(pixel(32, 32), 0x00FF00u);
}

// A window whose key 'O' opens a file, as a part's key handler might.
const String* fileToOpen = nullptr;
LRESULT openingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == 'O' && fileToOpen != nullptr) {
    wFile file(*fileToOpen, false);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(LoadingScreenTest, EachFrameDispatchesTheWaitingMessagesWithoutNestingFrames) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = openingWindowProc;
  windowClass.lpszClassName = "LoadingScreenTest";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "LoadingScreenTest", "", WS_OVERLAPPED, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  const String opened(data.file("opened.txt").c_str());
  fileToOpen = &opened;
  LoadingScreen::create(renderer.get());
  winPostMessage(window, WM_KEYDOWN, 'O', 0);
  winPostMessage(window, WM_KEYDOWN, 'B', 0);
  d3d8ResetStatistics();
  LoadingScreen::update();
  EXPECT_EQ(presents(), 1u) << "the file opened by the dispatched message drew no frame";
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE)) << "every waiting message was dispatched";
  DestroyWindow(window);
  fileToOpen = nullptr;
}

}  // namespace
