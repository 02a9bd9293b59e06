// The dialog layer: controls made from a resource, the list and combo box
// messages, clicks turned into WM_COMMAND before SendMessage returns, the
// user's clicks through the drawn dialog, closing, and idling.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogTestSeam.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinTestSeam.h"

namespace {

// The ids fit in 16 bits, because a WM_COMMAND carries the control's id in the low word of wParam
// and the tests compare it there.
constexpr int kResource = 77;
constexpr int kBox = 100;
constexpr int kButton = 101;
constexpr int kList = 102;
constexpr int kCombo = 103;

// Places and sizes are in dialog units. AMouseClickOnTheDrawnCheckBoxTicksIt and
// marksBelowTheFirstEntry repeat the box's and the list's places as pixels, so moving either
// control here means working those numbers out again.
const DialogControlTemplate controls[] = {
    {kBox, DialogControlKind::AutoCheckBox, "Box", true, 6, 18, 64, 8},
    {kButton, DialogControlKind::PushButton, "Go", true, 100, 60, 60, 14},
    {kList, DialogControlKind::ListBox, "", true, 6, 40, 80, 30},
    {kCombo, DialogControlKind::ComboBox, "", true, 100, 18, 80, 30},
    {-1, DialogControlKind::StaticText, "Label", true, 6, 1, 100, 8},
    {IDCANCEL, DialogControlKind::PushButton, "exit", true, 100, 79, 60, 14},
};
// The 6 has to follow the number of entries in controls, which the template points to and does not
// hold itself.
const DialogTemplate resource = {"Arial", 8, 200, 100, controls, 6};

struct Call {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by the procedure, which has no other way to reach a test, and the tests. It grows until
// somebody clears it, so a count covers everything since the last clear.
std::vector<Call> calls;
// What the procedure saw of the box's tick while its WM_COMMAND arrived.
LRESULT tickDuringCommand = -1;

// Logs the message first and then leaves it to DefWindowProcA, so the dialog behaves as one
// without any handling of its own. For the box's command it asks the box for its tick from inside
// the notification, which is the moment a real handler would read it.
LRESULT recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  calls.push_back(Call{message, wParam, lParam});
  if (message == WM_COMMAND && LOWORD(wParam) == kBox) {
    tickDuringCommand = SendDlgItemMessageA(dialog, kBox, BM_GETCHECK, 0, 0);
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

// Builds a new vector from the log at each call. Tests assert the size before they index, since an
// index past the end would be undefined.
std::vector<Call> commands() {
  std::vector<Call> found;
  for (const Call& call : calls) {
    if (call.message == WM_COMMAND) found.push_back(call);
  }
  return found;
}

// Empties the queue and returns instead of waiting for more. WM_QUIT belongs to no window, so it
// is not dispatched; its request is taken here so that it does not outlast the pump.
void pumpAll() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      sysTakeQuitRequest();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    tickDuringCommand = -1;
    // The resource has to be registered before CreateDialogA looks it up by its number.
    dialogRegisterResource(kResource, &resource);
    dialog = CreateDialogA(nullptr, MAKEINTRESOURCE(kResource), nullptr, recordingProc);
    // A fatal failure here makes gtest skip the test's body, so the tests may use dialog without
    // checking it. TearDown still runs.
    ASSERT_NE(dialog, nullptr) << SDL_GetError();
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    pumpAll();
    // Creating, showing and painting have filled the log by now. Dropping that lets the tests
    // count from zero.
    calls.clear();
  }
  void TearDown() override {
    winResetForTest();
    sysTakeQuitRequest();
  }

  LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
  }
  // The text's address travels in lParam, and the result is the new entry's index: 0 for the
  // first, 1 for the second.
  LRESULT add(int id, UINT message, const char* text) { return send(id, message, 0, reinterpret_cast<LPARAM>(text)); }
  // LB_GETTEXT and CB_GETLBTEXT carry no buffer size, so an entry read here must be shorter than
  // 64 characters. The zeroed buffer gives an empty string if nothing is written.
  std::string entry(int id, UINT message, int index) {
    char text[64] = {};
    send(id, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }

  HWND dialog = nullptr;
};

TEST_F(DialogFixture, ButtonDownAndUpClickTheControlBeforeSendMessageReturns) {
  HWND box = GetDlgItem(dialog, kBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetDlgCtrlID(box), kBox);

  // The mouse messages go to the control's own window, not to the dialog; the dialog hears only of
  // the finished click.
  SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(commands().empty()) << "a press alone is no click";
  SendMessageA(box, WM_LBUTTONUP, MK_LBUTTON, 0);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].wParam, MAKEWPARAM(kBox, BN_CLICKED));
  EXPECT_EQ(commands()[0].lParam, reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(tickDuringCommand, BST_CHECKED) << "the box is ticked before the dialog hears of it";

  // The first release used up the press, so this one finds none pending and the count stays at 1.
  SendMessageA(box, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(commands().size(), 1u) << "a release without a press is no click";

  // The second full click turns the tick back from checked to unchecked, and notifies again.
  dialogClickControl(dialog, kBox);
  EXPECT_EQ(send(kBox, BM_GETCHECK), BST_UNCHECKED);
  EXPECT_EQ(commands().size(), 2u);

  dialogClickControl(dialog, kButton);
  ASSERT_EQ(commands().size(), 3u);
  EXPECT_EQ(commands()[2].wParam, MAKEWPARAM(kButton, BN_CLICKED));
  EXPECT_EQ(send(kButton, BM_GETCHECK), BST_UNCHECKED) << "push buttons hold no tick";
}

TEST_F(DialogFixture, ListAndComboBoxesKeepEntriesAndSelectionAsWin32Does) {
  // List and combo boxes use different message numbers for the same operations. One row per kind
  // lets a single loop hold both to the same behaviour.
  struct Kind {
    int id;
    UINT add, setSel, getSel, count, text, textLength, reset;
    LRESULT error;
  };
  const Kind kinds[] = {
      {kList, LB_ADDSTRING, LB_SETCURSEL, LB_GETCURSEL, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN, LB_RESETCONTENT, LB_ERR},
      {kCombo, CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL, CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_RESETCONTENT,
       CB_ERR},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(send(k.id, k.getSel), -1) << "nothing selected at first";
    EXPECT_EQ(add(k.id, k.add, "640x480"), 0);
    EXPECT_EQ(add(k.id, k.add, "1024x768:32->85Hz"), 1);
    EXPECT_EQ(send(k.id, k.count), 2);
    EXPECT_EQ(entry(k.id, k.text, 1), "1024x768:32->85Hz");
    // "640x480" has 7 characters; the terminating null is not counted.
    EXPECT_EQ(send(k.id, k.textLength, 0), 7);
    EXPECT_EQ(send(k.id, k.text, 5), k.error);

    EXPECT_EQ(send(k.id, k.setSel, 1), 1);
    EXPECT_EQ(send(k.id, k.getSel), 1);
    // With two entries the valid indices are 0 and 1, so 2 is the first one to fail.
    EXPECT_EQ(send(k.id, k.setSel, 2), k.error) << "beyond the entries";
    EXPECT_EQ(send(k.id, k.getSel), -1) << "a failed selection clears it";
    send(k.id, k.setSel, 0);
    EXPECT_EQ(send(k.id, k.setSel, static_cast<WPARAM>(-1)), 0) << "-1 clears without failing";
    EXPECT_EQ(send(k.id, k.getSel), -1);

    // An entry is selected before the reset, so that the -1 afterwards shows the reset clearing it
    // and not an earlier step.
    send(k.id, k.setSel, 1);
    send(k.id, k.reset);
    EXPECT_EQ(send(k.id, k.count), 0);
    EXPECT_EQ(send(k.id, k.getSel), -1);
  }
  EXPECT_TRUE(commands().empty()) << "messages from the program notify nobody";
}

TEST_F(DialogFixture, TheUsersChoiceInAListNotifiesTheDialog) {
  add(kList, LB_ADDSTRING, "a");
  add(kList, LB_ADDSTRING, "b");
  add(kCombo, CB_ADDSTRING, "NoSound");
  add(kCombo, CB_ADDSTRING, "dummy");
  // These act as the user does, unlike LB_SETCURSEL and CB_SETCURSEL, which change the selection
  // silently. Three choices give two commands, as the third names no entry.
  dialogChooseEntry(dialog, kList, 1);
  dialogChooseEntry(dialog, kCombo, 1);
  dialogChooseEntry(dialog, kCombo, 7);  // no such entry: nothing happens
  ASSERT_EQ(commands().size(), 2u);
  EXPECT_EQ(commands()[0].wParam, MAKEWPARAM(kList, LBN_SELCHANGE));
  EXPECT_EQ(commands()[1].wParam, MAKEWPARAM(kCombo, CBN_SELCHANGE));
  EXPECT_EQ(send(kList, LB_GETCURSEL), 1);
  EXPECT_EQ(send(kCombo, CB_GETCURSEL), 1);
}

TEST_F(DialogFixture, AMouseClickOnTheDrawnCheckBoxTicksIt) {
  if (!dialogHasView(dialog)) GTEST_SKIP() << "no OpenGL for the dialog's picture";
  SDL_Event event{};
  // SDL_Event is a union, so the pointer's place goes into the motion or the button member
  // according to the type. The event is zeroed each time to keep nothing of the last one, and the
  // window id tells which window it is for.
  auto inject = [&](Uint32 type, int x, int y) {
    event = SDL_Event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = SDL_GetWindowID(dialog->sdlWindow);
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.windowID = SDL_GetWindowID(dialog->sdlWindow);
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = x;
      event.button.y = y;
    }
    winInjectEvent(event);
  };
  // The box's square sits at its dialog-unit corner (6, 18): about (9, 29) pixels.
  inject(SDL_MOUSEMOTION, 14, 34);
  // The move is handled and a pass run before the button goes down, so the press arrives with the
  // pointer already over the box, 5 pixels inside its corner.
  pumpAll();
  dialogWaitForMessage(0);
  inject(SDL_MOUSEBUTTONDOWN, 14, 34);
  inject(SDL_MOUSEBUTTONUP, 14, 34);
  pumpAll();
  EXPECT_EQ(send(kBox, BM_GETCHECK), BST_CHECKED);
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].wParam, MAKEWPARAM(kBox, BN_CLICKED));
}

TEST_F(DialogFixture, ClosingByTheWindowManagerCancelsAndDestroyingEndsTheDialog) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(dialog->sdlWindow);
  winInjectEvent(close);
  pumpAll();
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(LOWORD(commands()[0].wParam), IDCANCEL);
  // recordingProc does nothing about IDCANCEL, so the dialog and its controls are still there.
  EXPECT_NE(GetDlgItem(dialog, kBox), nullptr) << "the dialog procedure decides what cancelling does";

  // Cleared so that the last logged call can only come from DestroyWindow.
  calls.clear();
  EXPECT_EQ(DestroyWindow(dialog), TRUE);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().message, static_cast<UINT>(WM_DESTROY));
  // The variable still holds the old handle. Lookups through it must answer null or 0 and not
  // reach the controls that are gone.
  EXPECT_EQ(GetDlgItem(dialog, kBox), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kList, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(DialogFixture, KeysAndFocusReachTheDialogProcedure) {
  SetFocus(dialog);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(dialog->sdlWindow);
  key.key.keysym.sym = SDLK_ESCAPE;
  key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  winInjectEvent(key);
  pumpAll();
  // Other messages may arrive around these two, so the whole log is searched and neither place nor
  // order is checked.
  bool focus = false;
  bool escape = false;
  for (const Call& call : calls) {
    focus |= call.message == WM_SETFOCUS;
    escape |= call.message == WM_KEYDOWN && call.wParam == VK_ESCAPE;
  }
  EXPECT_TRUE(focus);
  EXPECT_TRUE(escape);
  EXPECT_EQ(SetWindowTextA(dialog, "TRVN/Ysel"), TRUE);
}

TEST_F(DialogFixture, AnIdleDialogIsNotDrawnAgain) {
  // Lets the drawing left over from SetUp finish; otherwise its frames would count against the
  // idle passes below.
  dialogWaitForMessage(0);
  int drawn = dialogFramesDrawn(dialog);
  for (int i = 0; i < 5; ++i) dialogWaitForMessage(1);
  EXPECT_EQ(dialogFramesDrawn(dialog), drawn) << "nothing changed, nothing drawn";
  add(kList, LB_ADDSTRING, "new");
  dialogWaitForMessage(0);
  // A change costs two frames, and the wait after it must add none. Without a view the count stays
  // at 0.
  EXPECT_EQ(dialogFramesDrawn(dialog), dialogHasView(dialog) ? drawn + 2 : 0) << "a change is drawn until it settles";
  dialogWaitForMessage(0);
  EXPECT_EQ(dialogFramesDrawn(dialog), dialogHasView(dialog) ? drawn + 2 : 0);
}

// Pixels of the list box's inside below its first entry that differ from
// the colour most of them have.
int marksBelowTheFirstEntry(HWND dialog) {
  // The list at dialog units (6, 40), 80 x 30: pixels 9..129 by 65..113.
  std::map<uint32_t, int> colours;
  // A dialog unit is 1.5 pixels across and 1.625 down here: 6 becomes 9 and 40 becomes 65.
  // Skipping 20 rows for the first entry and 2 pixels at the edges leaves x 11 to 126 and y 85 to
  // 110, which is 116 x 26 = 3016 pixels.
  std::vector<uint32_t> pixels;
  for (int y = 65 + 20; y < 113 - 2; ++y) {
    for (int x = 9 + 2; x < 129 - 2; ++x) pixels.push_back(dialogPixel(dialog, x, y));
  }
  for (uint32_t p : pixels) ++colours[p];
  int most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  // Taking the commonest colour as the background avoids naming it. An even area gives 0; if 3000
  // of the 3016 pixels share a colour, the result is 16.
  return static_cast<int>(pixels.size()) - most;
}

TEST_F(DialogFixture, ARebuiltListLeavesNothingOfTheOldOneOnScreen) {
  if (!dialogHasView(dialog)) GTEST_SKIP() << "no OpenGL for the dialog's picture";
  dialogKeepFrames(true);
  for (int i = 0; i < 6; ++i) add(kList, LB_ADDSTRING, "WWWWWWWWWWWWWW");
  dialogWaitForMessage(0);
  // Without this check the 0 at the end could also come from looking at the wrong place.
  EXPECT_GT(marksBelowTheFirstEntry(dialog), 0) << "the entries are drawn where the test looks";
  // No pass runs between the reset and the new entry, so the drawing goes straight from six
  // entries to one without an empty list in between.
  send(kList, LB_RESETCONTENT);
  add(kList, LB_ADDSTRING, "W");
  dialogWaitForMessage(0);
  dialogKeepFrames(false);
  // No faded old entries, no scroll bar of the longer list.
  EXPECT_EQ(marksBelowTheFirstEntry(dialog), 0);
}

TEST(Dialog, UnknownResourcesAndMissingProceduresMakeNoDialog) {
  // This test has no fixture, so it registers the resource itself. That way the first failure is
  // due to the id alone and the second to the null procedure.
  dialogRegisterResource(kResource, &resource);
  EXPECT_EQ(CreateDialogA(nullptr, MAKEINTRESOURCE(kResource + 1), nullptr, recordingProc), nullptr);
  EXPECT_EQ(CreateDialogA(nullptr, MAKEINTRESOURCE(kResource), nullptr, nullptr), nullptr);
  // Registering null takes the resource away again. DialogFixture registers it anew in SetUp, so
  // the order of the tests does not matter.
  dialogRegisterResource(kResource, nullptr);
  EXPECT_EQ(CreateDialogA(nullptr, MAKEINTRESOURCE(kResource), nullptr, recordingProc), nullptr);
  EXPECT_EQ(GetDlgItem(nullptr, kBox), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(nullptr, kBox, BM_GETCHECK, 0, 0), 0);
}

}  // namespace
