#include "support/FuzzDevice.h"

#include "rendering/FakeD3D8.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"

namespace {

FakeDirect3D8* fakeDirect3D = nullptr;
Renderer* renderer = nullptr;

}  // namespace

Renderer& fuzzRenderer() {
  if (renderer == nullptr) {
    // Both live until the process ends: the scenes of every input use them.
    fakeDirect3D = new FakeDirect3D8;
    direct3DInterface = fakeDirect3D;
    renderer = new Renderer;
    TextureFormat sixteenBits;
    sixteenBits.set16Bit();
    renderer->init(nullptr, 64, 64, false, true, false, sixteenBits, 0, 60);
  }
  return *renderer;
}

void fuzzClearDeviceLog() {
  if (fakeDirect3D == nullptr) return;
  fakeDirect3D->log.clear();
  // The recording device also keeps a record of every draw.
  if (fakeDirect3D->lastDevice != nullptr) fakeDirect3D->lastDevice->draws.clear();
}
