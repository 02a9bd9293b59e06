#pragma once
// Test seam of the dialog layer: a user's click on a control and a user's
// choice in a list or combo box, delivered exactly as the drawn dialog
// delivers them; and what the layer drew.
#include <cstdint>

#include "platform/dialog/Dialog.h"

// The user clicks control `id` (a check box ticks or unticks first).
void dialogClickControl(HWND dialog, int id);
// The user picks entry `index` of list or combo box `id`.
void dialogChooseEntry(HWND dialog, int id, int index);
// Frames drawn for the dialog since it was made.
int dialogFramesDrawn(HWND dialog);
// Whether the dialog has a picture (an OpenGL context) at all.
bool dialogHasView(HWND dialog);
// Keeps a copy of every frame drawn from now on (or stops keeping them).
void dialogKeepFrames(bool keep);
// The colour 0xAARRGGBB at (x, y), counted from the top left, of the frame
// last drawn and kept; 0 outside it or when none was kept.
uint32_t dialogPixel(HWND dialog, int x, int y);
