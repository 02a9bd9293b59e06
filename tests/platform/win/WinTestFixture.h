#pragma once
// A window of a test class whose procedure records every message it gets
// and leaves them all to DefWindowProc.
#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/sys/FaultInjection.h"
#include "platform/win/WinTestSeam.h"
#include "platform/win/WinUser.h"

// A message of the program's own, as a posted message.
constexpr UINT WM_USER_TEST = 0x0401;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Received>& received() {
  static std::vector<Received> log;
  return log;
}

inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received().push_back(Received{message, wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    received().clear();
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = recordingProc;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "TestWindow";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window = CreateWindowExA(WS_EX_TOPMOST, "TestWindow", "test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             320, 200, GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    takeAll();  // what SDL itself reports about a new window
    received().clear();
  }

  void TearDown() override {
    winResetForTest();
    sysTakeQuitRequest();
    sysClearFaults();
  }

  Uint32 windowId() const { return SDL_GetWindowID(window->sdlWindow); }

  // Every message waiting, taken from the queue.
  static std::vector<MSG> takeAll() {
    std::vector<MSG> messages;
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      messages.push_back(message);
      if (message.message == WM_QUIT) break;
    }
    return messages;
  }

  HWND window = nullptr;
};
