#pragma once
// Inside the dialog layer: the state of a dialog and its controls, shared by
// the control half (Dialog.cpp) and the drawing half (DialogView.cpp).
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"

struct DialogView;

struct DialogControl {
  HWND handle = nullptr;  // a handle of the layer's own, not a window
  HWND dialog = nullptr;
  DialogControlTemplate layout{};
  std::string text;
  bool checked = false;
  bool pressed = false;
  std::vector<std::string> entries;
  int selection = -1;
};

struct DialogState {
  HWND window = nullptr;
  DLGPROC dialogProc = nullptr;
  const DialogTemplate* resource = nullptr;
  std::vector<std::unique_ptr<DialogControl>> controls;
  std::unique_ptr<DialogView> view;
  // Frames still to draw for the last change: a change is drawn twice,
  // since ImGui lays out in one frame what it measured in the one before
  // (a rebuilt list's scroll bar, for one).
  int framesOwed = 2;
  void changed() { framesOwed = 2; }
  int framesDrawn = 0;
};

DialogState* dialogStateOf(HWND window);
DialogControl* dialogControlOf(HWND dialog, int id);
// What a click of the user does: press and release, with the notification.
void dialogUserClick(DialogControl& control);
void dialogUserChoice(DialogControl& control, int index);

// The drawing half. Pixels per dialog unit.
constexpr float kDialogUnitX = 1.5f;
constexpr float kDialogUnitY = 1.625f;
std::unique_ptr<DialogView> dialogMakeView(DialogState& state);
void dialogDestroyView(std::unique_ptr<DialogView>& view);
// Draws one frame; the clicks and choices the frame saw are delivered after
// it, each only while the dialog still exists.
void dialogDraw(HWND window);
// Input for the drawing: mouse position and buttons, wheel.
void dialogViewInput(DialogState& state, UINT message, WPARAM wParam, LPARAM lParam);
