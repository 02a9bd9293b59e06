#pragma once
// Inside the dialog layer: the picture of a dialog, an OpenGL context on its
// window with a Dear ImGui context drawing the controls.
#include <SDL.h>

#include <cstdint>
#include <vector>

struct ImGuiContext;

struct DialogView {
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  float mouseX = -1.0f;
  float mouseY = -1.0f;
  bool mouseDown[3] = {false, false, false};
  float wheel = 0.0f;
  Uint32 lastTicks = 0;
  // The frame last drawn, bottom row first (kept for tests only).
  std::vector<uint8_t> keptFrame;
  int keptWidth = 0;
  int keptHeight = 0;
};
