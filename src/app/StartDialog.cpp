// The start dialog: its procedure, its three lists and its loop.
#include "app/StartDialog.h"

#include <algorithm>
#include <utility>

#include "app/ApplicationGlobals.h"
#include "app/SoundSystem.h"
#include "foundation/Diagnostics.h"
#include "foundation/IniFile.h"
#include "foundation/SettingsReader.h"
#include "foundation/String.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "rendering/Renderer.h"

Array<DisplayMode> displayModes;
bool fullScreenOption = false;
bool softwareVertexOption = false;
bool target16BitOption = false;
bool glowOption = false;
bool stencilOption = false;
bool textures16BitOption = false;
int32_t resolutionIndex = 0;
int32_t adapterIndex = 0;
int32_t soundDriverIndex = 0;
int32_t wishedWidth = 0;
int32_t wishedHeight = 0;
bool startedFullScreen = false;
int32_t resolutionListKey = 0;
bool startDialogAlive = false;
bool startDialogCancelled = false;

namespace {

// How long one pass of the dialog loop waits for input at most.
constexpr int kDialogIdleMs = 10;

// The resolution the dialog starts at where the settings give no size a
// window can have, and the largest side of its list of windowed sizes.
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr int32_t kLargestListedSide = 1024;
// The largest side when the display's own size is not known.
constexpr int32_t kLargestWindowSide = 16384;

bool* optionOf(int id) {
  switch (id) {
    case kFullScreenBox:
      return &fullScreenOption;
    case kSoftwareVertexBox:
      return &softwareVertexOption;
    case kCreateMidiBox:
      return &createMidiOption;
    case kTarget16BitBox:
      return &target16BitOption;
    case kGlowBox:
      return &glowOption;
    case kStencilBox:
      return &stencilOption;
    case kTextures16BitBox:
      return &textures16BitOption;
    default:
      return nullptr;
  }
}

// A click as the user makes it: the button's down and up messages.
void clickControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageA(control, WM_LBUTTONUP, MK_LBUTTON, 0);
}

void onCommand(HWND dialog, int id) {
  if (bool* option = optionOf(id)) {
    *option = !*option;
    return;
  }
  switch (id) {
    case kStartButton:
      DestroyWindow(dialog);
      break;
    case kExitButton:
      startDialogCancelled = true;
      DestroyWindow(dialog);
      break;
    case kResolutionList:
      resolutionIndex = static_cast<int32_t>(SendDlgItemMessageA(dialog, kResolutionList, LB_GETCURSEL, 0, 0));
      break;
    case kAdapterCombo:
      adapterIndex = static_cast<int32_t>(SendDlgItemMessageA(dialog, kAdapterCombo, CB_GETCURSEL, 0, 0));
      break;
    case kSoundDriverCombo:
      soundDriverIndex = static_cast<int32_t>(SendDlgItemMessageA(dialog, kSoundDriverCombo, CB_GETCURSEL, 0, 0));
      break;
    default:
      break;
  }
}

// The formats a full-screen list keeps, as TextureFormat; false to skip.
bool keptFormat(D3DFORMAT format, TextureFormat& out) {
  if (target16BitOption) {
    if (format == D3DFMT_R5G6B5) {
      out.set16Bit();
    } else if (format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5) {
      out.set15Bit(format == D3DFMT_A1R5G5B5);
    } else {
      return false;
    }
    return true;
  }
  if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) {
    out.set32Bit(format == D3DFMT_A8R8G8B8);
  } else if (format == D3DFMT_R8G8B8) {
    out.set24Bit();
  } else {
    return false;
  }
  return true;
}

void addFullScreenModes() {
  if (direct3DInterface == nullptr) return;
  auto adapter = static_cast<UINT>(adapterIndex);
  for (int i = static_cast<int>(direct3DInterface->GetAdapterModeCount(adapter)) - 1; i >= 0; --i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(direct3DInterface->EnumAdapterModes(adapter, static_cast<UINT>(i), &mode))) continue;
    TextureFormat format;
    if (!keptFormat(mode.Format, format)) continue;
    displayModes.add(DisplayMode(static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height), format,
                                 static_cast<int32_t>(mode.RefreshRate)));
  }
}

void addWindowedSizes() {
  // The wished size comes first, unless it is no usable window size (a
  // full-screen list has used it up, or the settings give none).
  if (!startedFullScreen && wishedWidth > 0 && wishedHeight > 0) displayModes.add(DisplayMode(wishedWidth, wishedHeight));
  static const int32_t sizes[][2] = {{23, 23},   {100, 100}, {320, 200},   {640, 480},
                                     {480, 640}, {500, 500}, {1000, 1000}, {1024, 1024}};
  for (const auto& size : sizes) displayModes.add(DisplayMode(size[0], size[1]));
}

// The largest window the display allows: its largest mode, and at least
// the largest listed size.
void largestWindow(int32_t& width, int32_t& height) {
  const UINT count = direct3DInterface != nullptr ? direct3DInterface->GetAdapterModeCount(0) : 0;
  width = height = count > 0 ? kLargestListedSide : kLargestWindowSide;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(direct3DInterface->EnumAdapterModes(0, i, &mode))) continue;
    width = std::max(width, static_cast<int32_t>(mode.Width));
    height = std::max(height, static_cast<int32_t>(mode.Height));
  }
}

// A window size the settings give that no window can have (0, negative,
// past the display) is said once on the console, naming each such setting,
// and the dialog's default resolution is wished instead. Settings that give
// none at all keep the list as it is.
void checkWishedSize() {
  int32_t widest = 0, highest = 0;
  largestWindow(widest, highest);
  String refused;
  for (const auto& side : {std::make_pair(SettingKey::screenWidth, std::make_pair(wishedWidth, widest)),
                           std::make_pair(SettingKey::screenHeight, std::make_pair(wishedHeight, highest))}) {
    const int32_t value = side.second.first;
    if (iniFile.findEntry(settingName(side.first)) < 0 || (value > 0 && value <= side.second.second)) continue;
    refused += String(refused.length() > 0 ? " and " : "") + settingName(side.first) + " " + String(value);
  }
  if (refused.length() == 0) return;
  consoleWarning(String("StartDialog::openStartDialog - setting ") + refused +
                 ": no window the display can show, the window is " + String(kDefaultWidth) + " x " +
                 String(kDefaultHeight) + " instead");
  wishedWidth = kDefaultWidth;
  wishedHeight = kDefaultHeight;
}

String entryText(const DisplayMode& mode) {
  String text = String(mode.width) + "x" + String(mode.height);
  if (!fullScreenOption) return text;
  text += ":";
  text += mode.format.getBits();
  if (mode.format.hasAlpha()) text += "alpha";
  if (mode.refreshRate != 0) text += String("->") + String(mode.refreshRate) + "Hz";
  return text;
}

int32_t resolutionKey() {
  int32_t key = !fullScreenOption ? 1 : (target16BitOption ? 16 : 32);
  if (stencilOption) key += 512;
  if (fullScreenOption) key += 1024;
  return key | (adapterIndex << 11);
}

// Music was asked for and there is nothing to play it on: the run goes on
// silent, and the user is told why.
void warnNoAudioDevice() {
  String reason = soundSystem.getNoDriverReason();
  consoleWarning(String("no audio device: playing without music") +
                 (reason.length() > 0 ? String(" (") + reason + ")" : String()));
}

}  // namespace

LRESULT startDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      startDialogAlive = false;
      break;
    case WM_SETFOCUS:
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        startDialogCancelled = true;
        DestroyWindow(dialog);
      }
      break;
    case WM_COMMAND:
      onCommand(dialog, LOWORD(wParam));
      break;
    default:
      break;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

void fillAdapterList(HWND dialog) {
  SendDlgItemMessageA(dialog, kAdapterCombo, CB_RESETCONTENT, 0, 0);
  UINT count = direct3DInterface != nullptr ? direct3DInterface->GetAdapterCount() : 0;
  for (UINT i = 0; i < count; ++i) {
    D3DADAPTER_IDENTIFIER8 identifier{};
    // Flag 2: no driver-certification check.
    if (FAILED(direct3DInterface->GetAdapterIdentifier(i, 2, &identifier))) warningBox("couldn't get adapter");
    String text = String(identifier.Description) + " :" + identifier.Driver;
    SendDlgItemMessageA(dialog, kAdapterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.getChars()));
  }
  SendDlgItemMessageA(dialog, kAdapterCombo, CB_SETCURSEL, 0, 0);
  adapterIndex = 0;
}

void fillSoundDriverList(HWND dialog) {
  SendDlgItemMessageA(dialog, kSoundDriverCombo, CB_RESETCONTENT, 0, 0);
  int32_t count = soundSystem.getNumDrivers();
  for (int32_t i = 0; i < count; ++i) {
    String name = soundSystem.getDriverName(i);
    SendDlgItemMessageA(dialog, kSoundDriverCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.getChars()));
  }
  soundDriverIndex = 0;
  if (runSettings().readBool(SettingKey::musicOn)) {
    if (count >= 2) {
      soundDriverIndex = 1;
    } else {
      warnNoAudioDevice();
    }
  }
  SendDlgItemMessageA(dialog, kSoundDriverCombo, CB_SETCURSEL, static_cast<WPARAM>(soundDriverIndex), 0);
}

void fillResolutionList(HWND dialog) {
  int32_t key = resolutionKey();
  if (key == resolutionListKey) return;
  resolutionListKey = key;
  SendDlgItemMessageA(dialog, kResolutionList, LB_RESETCONTENT, 0, 0);
  displayModes.clear();
  int32_t selection = 0;
  if (fullScreenOption) {
    addFullScreenModes();
  } else {
    addWindowedSizes();
  }
  for (int32_t i = 0; i < displayModes.getCount(); ++i) {
    String text = entryText(displayModes[i]);
    SendDlgItemMessageA(dialog, kResolutionList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.getChars()));
  }
  if (fullScreenOption) {
    for (int32_t i = 0; i < displayModes.getCount(); ++i) {
      if (displayModes[i].width != wishedWidth || displayModes[i].height != wishedHeight) continue;
      selection = i;
      wishedWidth = -1;
      wishedHeight = -1;
      break;
    }
  }
  SendDlgItemMessageA(dialog, kResolutionList, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  resolutionIndex = selection;
}

HWND openStartDialog(HINSTANCE instance) {
  registerStartDialogResource();
  HWND dialog = CreateDialogA(instance, MAKEINTRESOURCE(kStartDialogResource), nullptr, startDialogProc);
  if (dialog == nullptr) {
    userWarning("Not found");
    return nullptr;
  }
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  SetFocus(dialog);
  SetWindowTextA(dialog, "TRVN/Ysel");
  startDialogAlive = true;
  startDialogCancelled = false;

  bool presets[7];
  presets[0] = runSettings().readBool(SettingKey::fullScreen);
  presets[1] = runSettings().readBool(SettingKey::softwareVertex);
  presets[2] = runSettings().readBool(SettingKey::createMidi);
  presets[3] = runSettings().readBool(SettingKey::target16Bit);
  resolutionIndex = 0;
  presets[4] = runSettings().readBool(SettingKey::isGlow);
  presets[5] = runSettings().readBool(SettingKey::isStencil);
  presets[6] = runSettings().readBool(SettingKey::textures16Bit);
  wishedWidth = runSettings().readInteger(SettingKey::screenWidth);
  wishedHeight = runSettings().readInteger(SettingKey::screenHeight);
  checkWishedSize();
  startedFullScreen = presets[0];

  // Ticking a box toggles its flag through the dialog procedure, so flag
  // and tick mark agree.
  static const int boxes[7] = {kFullScreenBox, kSoftwareVertexBox, kCreateMidiBox, kTarget16BitBox,
                               kGlowBox,       kStencilBox,        kTextures16BitBox};
  for (int i = 0; i < 7; ++i) {
    bool* option = optionOf(boxes[i]);
    if (!presets[i] || option == nullptr) continue;
    *option = false;
    clickControl(dialog, boxes[i]);
  }
  fillAdapterList(dialog);
  fillSoundDriverList(dialog);
  return dialog;
}

void runStartDialog(HWND dialog) {
  while (startDialogAlive) {
    fillResolutionList(dialog);
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit posted before the dialog closes has no effect, unless a stop
      // signal asked for it: then the dialog ends as if cancelled.
      if (message.message == WM_QUIT) {
        sysTakeQuitRequest();
        if (sysStopSignal() != 0) break;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (startDialogAlive && sysStopSignal() != 0) {
      startDialogCancelled = true;
      DestroyWindow(dialog);
      break;
    }
    if (startDialogAlive && runSettings().readBool(SettingKey::fastStart)) clickControl(dialog, kStartButton);
    if (startDialogAlive) dialogWaitForMessage(kDialogIdleMs);
  }
}

void resetStartDialogState() {
  displayModes.clear();
  fullScreenOption = softwareVertexOption = createMidiOption = false;
  target16BitOption = glowOption = stencilOption = textures16BitOption = false;
  resolutionIndex = adapterIndex = soundDriverIndex = 0;
  wishedWidth = wishedHeight = 0;
  startedFullScreen = false;
  resolutionListKey = 0;
  startDialogAlive = startDialogCancelled = false;
}
