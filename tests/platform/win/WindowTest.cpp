// Windows: what showing, painting and placing send to the window procedure,
// the style and placement calls full-screen switching relies on, and the
// failures of class registration and window creation.
#include "platform/win/WinTestFixture.h"

namespace {

using WindowTest = WindowFixture;

// The fixture creates the window without WS_VISIBLE. ShowWindow returns the earlier visibility,
// not success, so FALSE is right for the first call. The messages are sent straight to the
// procedure: the log grows although no queue is read here.
TEST_F(WindowTest, ShowingActivatesAndUpdatingPaintsOnce) {
  EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "was hidden";
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, WM_ACTIVATE);
  EXPECT_EQ(received()[0].wParam, WA_ACTIVE);
  EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "already visible: no second activation";
  EXPECT_EQ(received().size(), 1u);

  UpdateWindow(window);
  ASSERT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[1].message, WM_PAINT);
  UpdateWindow(window);  // the default validated the window
  EXPECT_EQ(received().size(), 2u);
}

// The layer's windows have no frame. The 320 by 200 given at creation is the client size,
// AdjustWindowRect adds nothing, and the outer rectangle has the same size.
TEST_F(WindowTest, SizesAreClientSizes) {
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, 320);
  EXPECT_EQ(client.bottom - client.top, 200);
  RECT grown{0, 0, 320, 200};
  ASSERT_TRUE(AdjustWindowRect(&grown, WS_OVERLAPPEDWINDOW, FALSE));
  EXPECT_EQ(grown.right, 320);
  EXPECT_EQ(grown.bottom, 200);
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(outer.right - outer.left, 320);
  EXPECT_EQ(outer.bottom - outer.top, 200);
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &client));
  // The desktop's size depends on the machine, so it is only checked to be positive.
  EXPECT_GT(client.right, 0);
}

// Going full screen and back: save the style and rectangles, set the pop-up
// style, later restore the style and put the window back at its old size.
TEST_F(WindowTest, FullScreenStyleAndPlacementRoundTrip) {
  // Showing adds WS_VISIBLE to the style, so the saved value contains it and restoring that value
  // keeps the window visible.
  ShowWindow(window, SW_SHOW);
  LONG saved = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(static_cast<DWORD>(saved), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), WS_EX_TOPMOST);
  RECT savedWindow{};
  RECT savedClient{};
  GetWindowRect(window, &savedWindow);
  GetClientRect(window, &savedClient);

  // SetWindowLongA returns the style it replaces.
  EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU)), saved);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_POPUP | WS_VISIBLE | WS_SYSMENU);
  // Drops the messages from showing the window, so that the count below covers SetWindowPos alone.
  received().clear();
  ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 640, 480, SWP_SHOWWINDOW));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, WM_SIZE);
  EXPECT_EQ(received()[0].lParam, MAKELPARAM(640, 480));

  SetWindowLongA(window, GWL_STYLE, saved);
  // SetWindowPos takes an outer size, so the client rectangle is first grown by the frame. Here
  // that adds nothing; a frame counted on one side only would make the window larger on every
  // round trip.
  AdjustWindowRect(&savedClient, static_cast<DWORD>(saved), FALSE);
  ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, savedWindow.left, savedWindow.top,
                           savedClient.right - savedClient.left, savedClient.bottom - savedClient.top,
                           SWP_SHOWWINDOW));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 320) << "no border gained on the round trip";
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
}

TEST_F(WindowTest, DefaultsOfTheWindowProcedure) {
  EXPECT_EQ(DefWindowProcA(window, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, 0)), TRUE);
  // SetCursor returns the cursor it replaces, which is the only way this test reads the current
  // one. The first call finds the arrow that WM_SETCURSOR took from the window class; the second
  // finds the null set by the first.
  EXPECT_EQ(SetCursor(nullptr), LoadCursor(nullptr, IDC_ARROW)) << "the class cursor was set";
  EXPECT_EQ(SetCursor(nullptr), nullptr);
  EXPECT_EQ(DefWindowProcA(window, WM_SYSKEYDOWN, VK_F10, 0), 0);
  EXPECT_EQ(LoadIcon(nullptr, "other"), nullptr);
}

// An injected fault hits one call: the same registration fails and then succeeds. That success is
// needed below, as the windows of class "Other" depend on it.
TEST_F(WindowTest, RegistrationAndCreationFailures) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = recordingProc;
  windowClass.lpszClassName = "TestWindow";
  EXPECT_EQ(RegisterClassA(&windowClass), 0) << "registered already";
  windowClass.lpszClassName = "Other";
  sysInjectFault("RegisterClassA");
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  EXPECT_NE(RegisterClassA(&windowClass), 0);

  sysInjectFault("CreateWindowExA");
  EXPECT_EQ(CreateWindowExA(0, "Other", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // No fault is set here; the class name was never registered.
  EXPECT_EQ(CreateWindowExA(0, "Unknown", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  HWND visible = CreateWindowExA(0, "Other", "x", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(visible, nullptr);
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(visible, GWL_STYLE)) & WS_VISIBLE, 0u);
  EXPECT_TRUE(DestroyWindow(visible));

  // Built on the stack, so the pointer is valid memory but no window of the layer. The calls must
  // turn it away without using its fields.
  HWND__ stranger{};
  RECT rect{};
  EXPECT_FALSE(GetClientRect(&stranger, &rect)) << "a handle the layer did not make";
  EXPECT_FALSE(SetWindowPos(&stranger, nullptr, 0, 0, 1, 1, 0));
  EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
}

}  // namespace
