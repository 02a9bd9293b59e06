/*
 * Passes each update to the registered screen, holding a flag meanwhile so that a call from inside
 * the frame returns at once.
 */
#include "foundation/LoadingScreen.h"

LoadingScreen* LoadingScreen::current = nullptr;
bool LoadingScreen::drawing = false;

void LoadingScreen::update() {
  if (current == nullptr || drawing) return;
  drawing = true;
  current->drawLoadingFrame();
  drawing = false;
}

void LoadingScreen::setCurrent(LoadingScreen* screen) { current = screen; }

LoadingScreen* LoadingScreen::getCurrent() { return current; }
