#pragma once
// LoadingScreen: what the screen shows while a part loads its files. Every
// opened file (and a few other points: Effect32's init, the demo part after
// each sub-part) draws one whole frame: the picture "LoadingScreen", a fixed
// nine-line message, and a progress bar along the bottom edge growing by one
// frame out of the setting "fileCount"; the frame is presented and the
// window's pending messages are dispatched.
//
// There is at most one loading screen, held by a global; the static
// functions do nothing while there is none, so anything may call update at
// any time. create installs update as the file layer's open hook
// (wFile::setOpenHook), so wFile::open and the effects call the same
// LoadingScreen::update; destroy removes it and reports "FileCount:" with
// the number of frames drawn, the value for "fileCount" that makes the bar
// end exactly at the right edge. Every update is first a step at which a
// pending stop signal may end the run (sysHonourStopSignal), screen or not.
//
// A caller that has a scene open when a frame is drawn gets it closed before
// the loading frame and opened again after it, with its camera, world
// matrix 0 and frustum kept: scenes never nest. Frames never nest either: a
// file opened by a message dispatched during a frame draws none.
#include "effects/Effect13.h"
#include "foundation/Color.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Renderer;

class LoadingScreen : public Object {
 public:
  // A new loading screen becomes the global one (a previous one is
  // released); the parts call it first in their create.
  static void create(Renderer* renderer);
  // One loading frame on the global screen, if there is one.
  static void update();
  // Reports the frames drawn and empties the global; the parts call it when
  // loading is done. Nothing happens without a screen.
  static void destroy();
  // The global screen, null when there is none.
  static LoadingScreen* getCurrent();

  explicit LoadingScreen(Renderer* renderer);

  // One loading frame; nothing while the device is lost.
  void draw();

  int getFrameCount() const { return frameCount; }
  int getFileCount() const { return fileCount; }
  // The bar's share of the screen width after `frames` frames: 0 to 1, and
  // none at all without a positive "fileCount".
  float barFraction(int frames) const;

  static constexpr int kMessageLines = 9;
  static const char* const kMessage[kMessageLines];
  // The progress bar's colour, drawn opaque.
  static const Color kBarColor;

 private:
  void drawFrame();
  void drawPicture();
  void drawMessage();
  void drawBar();

  Renderer* renderer;
  RefPtr<Effect13> font;
  RefPtr<Mesh> quad;
  RefPtr<Texture> picture;
  int frameCount = 0;
  int fileCount = 0;
};
