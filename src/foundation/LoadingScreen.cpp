#include "foundation/LoadingScreen.h"

LoadingScreen* LoadingScreen::current = nullptr;

void LoadingScreen::update() {
  if (current != nullptr) current->drawLoadingFrame();
}

void LoadingScreen::setCurrent(LoadingScreen* screen) { current = screen; }

LoadingScreen* LoadingScreen::getCurrent() { return current; }
