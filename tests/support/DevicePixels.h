#pragma once
// Reading pixels back from the device layer in tests: the surface is copied
// into system memory and one 32-bit pixel read from it (top row first).
// Header-only, so only test executables that draw pull in the device layer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"

// The pixel (x, y) of `surface` as 0x00RRGGBB; 0 when it cannot be read.
inline uint32_t readSurfacePixel(IDirect3DDevice8* device, IDirect3DSurface8* surface, int x, int y) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  IDirect3DTexture8* copy = nullptr;
  uint32_t value = 0;
  if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) return 0;
  IDirect3DSurface8* level = nullptr;
  copy->GetSurfaceLevel(0, &level);
  device->CopyRects(surface, nullptr, 0, level, nullptr);
  D3DLOCKED_RECT locked{};
  level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
  level->UnlockRect();
  level->Release();
  copy->Release();
  return value & 0x00FFFFFFu;
}

// The pixel (x, y) of the current render target; (-1, -1) is its centre.
inline uint32_t readTargetPixel(IDirect3DDevice8* device, int x, int y) {
  IDirect3DSurface8* target = nullptr;
  device->GetRenderTarget(&target);
  if (x < 0 || y < 0) {
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    x = static_cast<int>(desc.Width / 2);
    y = static_cast<int>(desc.Height / 2);
  }
  uint32_t value = readSurfacePixel(device, target, x, y);
  target->Release();
  return value;
}

// Every pixel of the current render target as 0x00RRGGBB, top row first;
// empty when the target cannot be read.
struct TargetPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline TargetPixels readTargetPixels(IDirect3DDevice8* device) {
  TargetPixels read;
  IDirect3DSurface8* target = nullptr;
  if (FAILED(device->GetRenderTarget(&target))) return read;
  D3DSURFACE_DESC desc{};
  target->GetDesc(&desc);
  IDirect3DTexture8* copy = nullptr;
  if (SUCCEEDED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) {
    IDirect3DSurface8* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    device->CopyRects(target, nullptr, 0, level, nullptr);
    D3DLOCKED_RECT locked{};
    level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    read.width = static_cast<int>(desc.Width);
    read.height = static_cast<int>(desc.Height);
    read.pixels.resize(static_cast<size_t>(read.width) * read.height);
    for (int y = 0; y < read.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < read.width; ++x) read.pixels[static_cast<size_t>(y) * read.width + x] = row[x] & 0x00FFFFFFu;
    }
    level->UnlockRect();
    level->Release();
    copy->Release();
  }
  target->Release();
  return read;
}
