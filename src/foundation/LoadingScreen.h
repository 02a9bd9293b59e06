#pragma once
// LoadingScreen: the frame drawn while files load. Every file open calls
// LoadingScreen::update first. The screen that draws (picture, progress text,
// message pump) belongs to the parts; it derives from this class and makes
// itself current while the parts load, so the file layer needs nothing of
// the parts. While no loading screen is current, update does nothing.
#include "foundation/Object.h"

class LoadingScreen : public Object {
 public:
  // Draws one loading frame on the current loading screen, if there is one.
  // A file opened by a window message dispatched during that frame draws no
  // frame of its own: frames never nest.
  static void update();

  // The global loading screen (null: none). Not owned: its owner clears it
  // before the screen goes away.
  static void setCurrent(LoadingScreen* screen);
  static LoadingScreen* getCurrent();

 protected:
  // One loading frame: the picture, the progress text, present, then the
  // pending window messages.
  virtual void drawLoadingFrame() {}

 private:
  static LoadingScreen* current;
  static bool drawing;
};
