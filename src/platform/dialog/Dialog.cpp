// The control half of the dialog layer: dialogs made from registered
// resources, their controls and the messages that fill, read and click them.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dialog/DialogState.h"
#include "platform/dialog/DialogTestSeam.h"

// The view is complete here for the unique_ptr's deleter.
#include "platform/dialog/DialogView.h"

namespace {

constexpr const char* kDialogClass = "ZdDialog";

// Built on first use, so a registration made during another file's static initialisation still
// finds a constructed map.
std::map<int, const DialogTemplate*>& resources() {
  static std::map<int, const DialogTemplate*> registered;
  return registered;
}

// A dialog handle counts as live only while it is found in this list. The states are held by
// pointer, so they keep their address when the list grows, but forgetDialog frees them; look a
// dialog up again after anything that may run its procedure.
std::vector<std::unique_ptr<DialogState>>& dialogs() {
  static std::vector<std::unique_ptr<DialogState>> live;
  return live;
}

// Kept by SetFocus and cleared in forgetDialog, so a destroyed dialog is not reported as the
// previous focus.
HWND focusWindow = nullptr;

// The handle is only compared, not dereferenced, so a handle of any kind can be asked about.
DialogControl* controlOf(HWND handle) {
  if (handle == nullptr) return nullptr;
  for (auto& dialog : dialogs()) {
    for (auto& control : dialog->controls) {
      if (control->handle == handle) return control.get();
    }
  }
  return nullptr;
}

void forgetDialog(HWND window) {
  auto& live = dialogs();
  for (auto it = live.begin(); it != live.end(); ++it) {
    if ((*it)->window != window) continue;
    dialogDestroyView((*it)->view);
    // DialogControl does not free its own handle, so the ones made in addControls are released
    // here, before the erase destroys the controls.
    for (auto& control : (*it)->controls) delete control->handle;
    live.erase(it);
    break;
  }
  if (focusWindow == window) focusWindow = nullptr;
}

// Packs the id into the low word and the code into the high word: id 1001 with LBN_SELCHANGE gives
// 0x103E9. The dialog is marked changed before the send, because the procedure may destroy it and
// with it both state and control.
LRESULT notifyDialog(DialogControl& control, WORD code) {
  HWND dialog = control.dialog;
  DialogState* state = dialogStateOf(dialog);
  if (state == nullptr) return 0;
  state->changed();
  return SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control.layout.id, code), reinterpret_cast<LPARAM>(control.handle));
}

// Check boxes and push buttons turn a press and release into a click.
LRESULT buttonMessage(DialogControl& control, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      control.pressed = true;
      return 0;
    case WM_LBUTTONUP:
      // A release without a press on this control is not a click.
      if (!control.pressed) return 0;
      control.pressed = false;
      // The tick flips before the notification, so a handler that asks with BM_GETCHECK gets the
      // new state.
      if (control.layout.kind == DialogControlKind::AutoCheckBox) control.checked = !control.checked;
      return notifyDialog(control, BN_CLICKED);
    case BM_GETCHECK:
      return control.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Setting the tick from the program sends no notification.
      control.checked = wParam == BST_CHECKED;
      return 0;
    default:
      return 0;
  }
}

// The buffer needs one byte more than the length returned, for the terminator: "Ready" writes 6
// bytes and returns 5. A null buffer just yields the length.
LRESULT copyEntry(const DialogControl& control, WPARAM index, LPARAM buffer, LRESULT error) {
  if (index >= control.entries.size()) return error;
  const std::string& text = control.entries[index];
  if (buffer != 0) std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

LRESULT entryLength(const DialogControl& control, WPARAM index, LRESULT error) {
  if (index >= control.entries.size()) return error;
  return static_cast<LRESULT>(control.entries[index].size());
}

LRESULT addEntry(DialogControl& control, LPARAM text) {
  // The text is copied, so the caller may reuse its buffer; null adds an empty entry. Entries keep
  // the order they were added in, and the result is the new one's index.
  control.entries.emplace_back(text != 0 ? reinterpret_cast<const char*>(text) : "");
  return static_cast<LRESULT>(control.entries.size() - 1);
}

// -1 clears the selection; an index outside the entries clears it and fails.
LRESULT setSelection(DialogControl& control, WPARAM index, LRESULT error) {
  // The cast turns the unsigned message parameter back into -1. With three entries, 2 selects and
  // returns 2, 3 clears and returns the error, and -1 clears and returns 0. No notification is
  // sent, unlike dialogUserChoice.
  auto wanted = static_cast<intptr_t>(index);
  if (wanted < 0 || static_cast<size_t>(wanted) >= control.entries.size()) {
    control.selection = -1;
    return wanted == -1 ? 0 : error;
  }
  control.selection = static_cast<int>(wanted);
  return control.selection;
}

LRESULT listMessage(DialogControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_RESETCONTENT:
      control.entries.clear();
      // The old index would point into entries that are gone.
      control.selection = -1;
      return 0;
    case LB_ADDSTRING:
      return addEntry(control, lParam);
    case LB_SETCURSEL:
      return setSelection(control, wParam, LB_ERR);
    case LB_GETCURSEL:
      // With nothing selected this is -1, the same value as LB_ERR.
      return control.selection;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(control.entries.size());
    case LB_GETTEXT:
      return copyEntry(control, wParam, lParam, LB_ERR);
    case LB_GETTEXTLEN:
      return entryLength(control, wParam, LB_ERR);
    default:
      return 0;
  }
}

// The same entries and selection as a list box, under the combo box's own message numbers and
// error value.
LRESULT comboMessage(DialogControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_RESETCONTENT:
      control.entries.clear();
      control.selection = -1;
      return 0;
    case CB_ADDSTRING:
      return addEntry(control, lParam);
    case CB_SETCURSEL:
      return setSelection(control, wParam, CB_ERR);
    case CB_GETCURSEL:
      return control.selection;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(control.entries.size());
    case CB_GETLBTEXT:
      return copyEntry(control, wParam, lParam, CB_ERR);
    case CB_GETLBTEXTLEN:
      return entryLength(control, wParam, CB_ERR);
    default:
      return 0;
  }
}

LRESULT controlMessage(DialogControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
  // Queries count as changes too. This comes before the handling because a click may destroy the
  // dialog.
  if (DialogState* state = dialogStateOf(control.dialog)) state->changed();
  switch (control.layout.kind) {
    case DialogControlKind::PushButton:
    case DialogControlKind::AutoCheckBox:
      return buttonMessage(control, message, wParam);
    case DialogControlKind::ListBox:
      return listMessage(control, message, wParam, lParam);
    case DialogControlKind::ComboBox:
      return comboMessage(control, message, wParam, lParam);
    case DialogControlKind::StaticText:
      return 0;
  }
  return 0;
}

bool isInput(UINT message) {
  return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
         message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_MBUTTONDOWN ||
         message == WM_MBUTTONUP || message == WM_KEYDOWN || message == WM_KEYUP;
}

// The window procedure of every dialog: the layer's own handling, then the
// dialog procedure.
LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = dialogStateOf(window);
  // Also the path for messages sent while CreateWindowExA runs, before CreateDialogA has listed
  // the dialog, and for those arriving after WM_DESTROY.
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  DLGPROC dialogProc = state->dialogProc;
  if (message == WM_CLOSE) {
    // A dialog closed by the window manager is cancelled, as with Escape.
    DialogControl* cancel = dialogControlOf(window, IDCANCEL);
    // Nothing is destroyed here; the dialog procedure decides what cancelling does.
    return dialogProc(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(cancel != nullptr ? cancel->handle : nullptr));
  }
  if (message == WM_PAINT) {
    dialogDraw(window);
    // Without this the window would stay invalid and keep asking to be painted. The dialog
    // procedure does not see WM_PAINT.
    ValidateRect(window, nullptr);
    return 0;
  }
  if (isInput(message)) {
    dialogViewInput(*state, message, wParam, lParam);
    // A click drawn just now may have ended the dialog.
    if (dialogStateOf(window) == nullptr) return 0;
  }
  LRESULT result = dialogProc(window, message, wParam, lParam);
  // Forgotten only after the procedure has run, so it can still read its controls while handling
  // WM_DESTROY.
  if (message == WM_DESTROY) forgetDialog(window);
  return result;
}

void registerDialogClass() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = dialogWindowProc;
  windowClass.lpszClassName = kDialogClass;
  // Already registered is fine: the class lives for the whole run.
  RegisterClassA(&windowClass);
}

int resourceIdOf(LPCSTR templateName) {
  auto value = reinterpret_cast<uintptr_t>(templateName);
  // MAKEINTRESOURCE stores a 16-bit id in the pointer itself. Anything larger is a real string,
  // and names are not supported, so it becomes -1, which no such id can equal.
  return value <= 0xFFFF ? static_cast<int>(value) : -1;
}

void centreOnScreen(int width, int height, int& x, int& y) {
  RECT desktop{};
  GetClientRect(GetDesktopWindow(), &desktop);
  // A 300 pixel dialog on a 1920 pixel desktop starts at 810; one wider than the desktop starts at
  // 0, keeping its top left corner visible.
  x = std::max(0, (desktop.right - width) / 2);
  y = std::max(0, (desktop.bottom - height) / 2);
}

void addControls(DialogState& state) {
  for (int i = 0; i < state.resource->controlCount; ++i) {
    auto control = std::make_unique<DialogControl>();
    // Serves as a unique address for controlOf to find; forgetDialog deletes it.
    control->handle = new HWND__;
    control->dialog = state.window;
    control->layout = state.resource->controls[i];
    control->text = control->layout.text != nullptr ? control->layout.text : "";
    state.controls.push_back(std::move(control));
  }
}

}  // namespace

DialogState* dialogStateOf(HWND window) {
  if (window == nullptr) return nullptr;
  for (auto& dialog : dialogs()) {
    if (dialog->window == window) return dialog.get();
  }
  return nullptr;
}

// When several controls share an id, the first in the resource's order is returned.
DialogControl* dialogControlOf(HWND dialog, int id) {
  DialogState* state = dialogStateOf(dialog);
  if (state == nullptr) return nullptr;
  for (auto& control : state->controls) {
    if (control->layout.id == id) return control.get();
  }
  return nullptr;
}

void dialogUserClick(DialogControl& control) {
  HWND handle = control.handle;
  SendMessageA(handle, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The down message cannot remove the control; the up message may, by
  // destroying the dialog, which is why nothing follows it.
  SendMessageA(handle, WM_LBUTTONUP, 0, 0);
}

void dialogUserChoice(DialogControl& control, int index) {
  // A bad index leaves the selection alone, where setSelection would clear it.
  if (index < 0 || static_cast<size_t>(index) >= control.entries.size()) return;
  control.selection = index;
  notifyDialog(control, control.layout.kind == DialogControlKind::ListBox ? LBN_SELCHANGE : CBN_SELCHANGE);
}

// Null removes the id and a second table replaces the first. Dialogs already made keep the table
// they were made from.
void dialogRegisterResource(int id, const DialogTemplate* resource) {
  if (resource == nullptr) {
    resources().erase(id);
  } else {
    resources()[id] = resource;
  }
}

HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc) {
  auto found = resources().find(resourceIdOf(templateName));
  if (found == resources().end() || dialogProc == nullptr) return nullptr;
  const DialogTemplate* resource = found->second;
  registerDialogClass();
  // Adding 0.5 before the cast rounds to the nearest pixel: 201 units wide is 301.5 pixels and
  // becomes 302.
  int width = static_cast<int>(static_cast<float>(resource->width) * kDialogUnitX + 0.5f);
  int height = static_cast<int>(static_cast<float>(resource->height) * kDialogUnitY + 0.5f);
  int x = 0;
  int y = 0;
  // The video system and the GL library it loads stay up for the whole run
  // (whoever else lets go of them), instead of being unloaded and loaded
  // again when the dialog goes and the main window comes.
  static bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)videoHeld;
  centreOnScreen(width, height, x, y);
  HWND window = CreateWindowExA(0, kDialogClass, "", WS_POPUP, x, y, width, height, parent, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  auto state = std::make_unique<DialogState>();
  state->window = window;
  state->dialogProc = dialogProc;
  state->resource = resource;
  addControls(*state);
  state->view = dialogMakeView(*state);
  // Listed last, so the dialog procedure gets no message before the controls and the view are in
  // place.
  dialogs().push_back(std::move(state));
  return window;
}

HWND GetDlgItem(HWND dialog, int id) {
  DialogControl* control = dialogControlOf(dialog, id);
  return control != nullptr ? control->handle : nullptr;
}

int GetDlgCtrlID(HWND control) {
  DialogControl* found = controlOf(control);
  return found != nullptr ? found->layout.id : 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Controls are tried first because their handles are not windows and must not reach
  // DispatchMessageA. Either way the call bypasses the queue and returns once the message is
  // handled.
  if (DialogControl* control = controlOf(window)) return controlMessage(*control, message, wParam, lParam);
  if (window == nullptr) return 0;
  // Dialogs and the win layer's windows alike: straight to the procedure.
  MSG direct{window, message, wParam, lParam, 0, POINT{0, 0}};
  return DispatchMessageA(&direct);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

HWND SetFocus(HWND window) {
  HWND previous = focusWindow;
  // Stored before WM_SETFOCUS goes out, so a SetFocus call inside the handler sees this window as
  // the previous one. Windows that are not dialogs are recorded but get no message.
  focusWindow = window;
  DialogState* state = dialogStateOf(window);
  if (state != nullptr) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_RaiseWindow(window->sdlWindow);
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  // Control handles fail here as well; only a dialog's title can be set.
  if (window == nullptr || window->sdlWindow == nullptr || dialogStateOf(window) == nullptr) return FALSE;
  SDL_SetWindowTitle(window->sdlWindow, text != nullptr ? text : "");
  return TRUE;
}

void dialogWaitForMessage(int timeoutMs) {
  // A frame may deliver a click that ends its dialog: look each one up anew.
  std::vector<HWND> windows;
  // Handles are copied because drawing may remove dialogs from the list being walked.
  for (auto& dialog : dialogs()) windows.push_back(dialog->window);
  for (HWND window : windows) {
    // A change owes two frames, but a click delivered by a frame may owe more. The limit stops one
    // dialog from holding up the loop; what remains is drawn on the next call.
    for (int drawn = 0; drawn < 4; ++drawn) {
      DialogState* state = dialogStateOf(window);
      if (state == nullptr || state->framesOwed == 0) break;
      dialogDraw(window);
    }
  }
  MSG waiting{};
  // The message stays queued for the caller's own loop to fetch.
  if (PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    // Without video there are no window events to wait for, so this sleeps the whole time. A
    // negative timeout becomes 0, since the unsigned cast would make it a very long sleep.
    SDL_Delay(static_cast<Uint32>(std::max(timeoutMs, 0)));
    return;
  }
  // With a null event SDL leaves what arrived in its queue, to be read later.
  SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void dialogClickControl(HWND dialog, int id) {
  if (DialogControl* control = dialogControlOf(dialog, id)) dialogUserClick(*control);
}

void dialogChooseEntry(HWND dialog, int id, int index) {
  if (DialogControl* control = dialogControlOf(dialog, id)) dialogUserChoice(*control, index);
}

// Also 0 for a dialog that no longer exists.
int dialogFramesDrawn(HWND dialog) {
  DialogState* state = dialogStateOf(dialog);
  return state != nullptr ? state->framesDrawn : 0;
}

bool dialogHasView(HWND dialog) {
  DialogState* state = dialogStateOf(dialog);
  return state != nullptr && state->view != nullptr;
}
