#pragma once
// The start dialog (resource 101): full screen or a window, the resolution,
// the adapter, the sound driver and a few options, preset from the settings
// and chosen by the user or by "fastStart".
#include <cstdint>

#include "app/DisplayMode.h"
#include "foundation/Array.h"
#include "platform/dialog/Dialog.h"

constexpr int kStartDialogResource = 101;

// Control ids.
constexpr int kStartButton = 1;
constexpr int kExitButton = 2;
constexpr int kFullScreenBox = 1000;
constexpr int kSoftwareVertexBox = 1002;
constexpr int kCreateMidiBox = 1003;
constexpr int kResolutionList = 1004;
constexpr int kTarget16BitBox = 1005;
constexpr int kGlowBox = 1008;
constexpr int kStencilBox = 1009;
constexpr int kTextures16BitBox = 1011;
constexpr int kAdapterCombo = 1012;
constexpr int kSoundDriverCombo = 1013;

extern Array<DisplayMode> displayModes;
extern bool fullScreenOption;
extern bool softwareVertexOption;
// createMidiOption: ApplicationGlobals.h
extern bool target16BitOption;
extern bool glowOption;
extern bool stencilOption;
extern bool textures16BitOption;
extern int32_t resolutionIndex;
extern int32_t adapterIndex;
extern int32_t soundDriverIndex;
extern int32_t wishedWidth;
extern int32_t wishedHeight;
extern bool startedFullScreen;
extern int32_t resolutionListKey;
extern bool startDialogAlive;
extern bool startDialogCancelled;

// Makes resource 101 known to the dialog layer.
void registerStartDialogResource();
LRESULT startDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void fillResolutionList(HWND dialog);
void fillAdapterList(HWND dialog);
void fillSoundDriverList(HWND dialog);

// Creates and shows the dialog, applies the presets and fills the adapter
// and sound-driver lists; null (after "Not found") when it cannot be made.
HWND openStartDialog(HINSTANCE instance);
// The dialog loop: until start, exit, Escape or "fastStart" ends the dialog.
void runStartDialog(HWND dialog);
// Puts every value of the dialog back to its program-start state.
void resetStartDialogState();
