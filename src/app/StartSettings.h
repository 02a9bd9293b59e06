#pragma once
// StartSettings: what the start dialog chose, handed to Application::create.
#include <cstdint>

#include "platform/sys/WinTypes.h"
#include "rendering/TextureFormat.h"

struct StartSettings {
  int32_t width = 0;
  int32_t height = 0;
  bool fullScreen = false;
  HINSTANCE hInstance = nullptr;
  bool stencil = false;
  const char* title = "";
  bool softwareVertex = false;
  TextureFormat backBufferFormat;
  bool glow = false;
  int32_t adapter = 0;
  // Hz; 0 is the default rate.
  int32_t refreshRate = 0;
};
