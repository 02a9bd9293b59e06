#pragma once
// The dialog services the program is written against: a modeless dialog
// made from a dialog resource, its controls (push buttons, automatic check
// boxes, static texts, a list box, drop-down combo boxes) and the messages
// that fill and read them.
//
// A dialog is a window of the win layer (its messages come through the same
// queue); the layer draws it with Dear ImGui. Controls behave as their Win32
// counterparts: a left-button down and up sent to a check box ticks it and
// sends WM_COMMAND (BN_CLICKED) to the dialog procedure before SendMessage
// returns; a choice the user makes in a list or combo box arrives as
// WM_COMMAND with LBN_SELCHANGE / CBN_SELCHANGE. Closing the dialog by the
// window manager arrives as WM_COMMAND of IDCANCEL, as a Win32 dialog does.
//
// The dialog procedure is the dialog window's procedure: it receives every
// message of the dialog window and returns what DefWindowProc returns for
// what it does not handle.
#include <cstdint>

#include "platform/win/WinUser.h"

using DLGPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog resources: the program's own table of controls, registered by id.
enum class DialogControlKind { PushButton, AutoCheckBox, StaticText, ListBox, ComboBox };

struct DialogControlTemplate {
  int id;
  DialogControlKind kind;
  const char* text;
  bool visible;
  // Dialog units.
  int x, y, width, height;
};

struct DialogTemplate {
  const char* fontName;
  int pointSize;
  // Dialog units.
  int width, height;
  const DialogControlTemplate* controls;
  int controlCount;
};

inline LPCSTR MAKEINTRESOURCE(int id) {
  return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
  return static_cast<WPARAM>((static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}

// Makes resource `id` known to CreateDialog (the table must outlive it).
void dialogRegisterResource(int id, const DialogTemplate* resource);

// Control notifications and messages.
// IDOK (1) is declared with the message boxes.
constexpr int IDCANCEL = 2;
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT LB_ERR = -1;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr LRESULT CB_ERR = -1;

// A modeless dialog, hidden until shown; null when the resource is unknown
// or no window can be made.
HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc) {
  return CreateDialogA(instance, templateName, parent, dialogProc);
}
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
// To a control: the control's own handling; to a dialog: its procedure;
// to any other window of the win layer: its window procedure.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}
// Keyboard focus to a dialog (WM_SETFOCUS to it); the previous focus.
HWND SetFocus(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);

// Draws every dialog whose picture is out of date, then waits up to
// `timeoutMs` for a message to arrive (returns at once when one is queued),
// so a dialog loop that polls does not spin the processor.
void dialogWaitForMessage(int timeoutMs);
