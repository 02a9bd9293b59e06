/*
 * Keeps a device texture together with one image for each mip level, so that pictures are edited
 * in memory and then uploaded. create makes both, the top image is filled,
 * generateMipLevelsFromTop derives the smaller ones if wanted, and finalize copies them all to the
 * device. levelCount ties the steps together: it is 0 without a device texture, and the upload
 * then does nothing.
 */
#include "rendering/Texture.h"

#include <memory>
#include <utility>

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

Texture::Texture(Renderer* owner) : renderer(owner) {}

Texture::~Texture() { releaseResources(); }

// Checked against the array size, not levelCount, so a level the texture doesn't have gives the
// empty reference stored there.
RefPtr<Image> Texture::getImage(int index) {
  if (index < 0 || index >= maxLevels) return RefPtr<Image>();
  return levelImages[index];
}

// The images are kept; only the device texture goes. Calling it again does no harm, as the pointer
// is cleared.
void Texture::releaseResources() {
  if (d3dTexture != nullptr) d3dTexture->Release();
  d3dTexture = nullptr;
  levelCount = 0;
}

void Texture::create(int width, int height, bool wantMipmaps, TextureFormat wantedFormat) {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  releaseResources();
  const int formatIndex = wantedFormat.getFormat();
  IDirect3DDevice8* device = renderer->getDevice();
  // A negative format index must be caught before it reaches the table. A level count of 0 asks
  // the device for the whole chain down to 1 by 1, while 1 gives the top level alone.
  if (formatIndex < 0 || width <= 0 || height <= 0 ||
      FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), wantMipmaps ? 0 : 1, 0,
                                   textureFormatTable[formatIndex], D3DPOOL_MANAGED, &d3dTexture))) {
    d3dTexture = nullptr;
    fatalError("Texture::create - create failed");
    return;
  }
  const int deviceLevels = static_cast<int>(d3dTexture->GetLevelCount());
  levelCount = deviceLevels < maxLevels ? deviceLevels : maxLevels;
  // Empties every slot, so that a texture with fewer levels than before keeps no old images below
  // its last one.
  for (int i = 0; i < maxLevels; ++i) levelImages[i] = RefPtr<Image>();
  for (int i = 0; i < levelCount; ++i) {
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(d3dTexture->GetSurfaceLevel(static_cast<UINT>(i), &surface))) {
      fatalError("Texture::create - couldn't get surface");
      return;
    }
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    levelImages[i] = RefPtr<Image>(new Image);
    levelImages[i]->create(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    // GetSurfaceLevel adds a reference, so each surface has to be released in its own round.
    surface->Release();
  }
  format = wantedFormat;
  mipmapped = wantMipmaps;
}

void Texture::generateMipLevelsFromTop() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  if (levelImages[0] == nullptr) {
    fatalError("Texture::generateMipLevelsFromTop - texture not initialized");
    return;
  }
  // Each level is the one above it halved; where the sizes agree (every
  // level of a square texture) the halved picture becomes the level's own
  // instead of being copied into it.
  const Image* above = levelImages[0].get();
  std::unique_ptr<Image> halved;
  for (int i = 1; i < levelCount; ++i) {
    std::unique_ptr<Image> half(above->halfSize());
    Image* level = levelImages[i].get();
    if (level != nullptr && level->getWidth() == half->getWidth() && level->getHeight() == half->getHeight()) {
      level->swap(*half);
      above = level;
      continue;
    }
    if (level != nullptr) level->blit(*half, 0, 0);
    // The old picture may be the one this half was made from, so it is replaced only now that the
    // half is finished. halved keeps the new one alive for the next round.
    halved = std::move(half);
    above = halved.get();
  }
}

void Texture::finalize() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  for (int i = 0; i < levelCount; ++i) {
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(d3dTexture->GetSurfaceLevel(static_cast<UINT>(i), &surface))) {
      fatalError("Texture::finalize - couldn't get surface");
      return;
    }
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    const Image* picture = levelImages[i].get();
    // copyTextureUp gets the image and the pitch but not the surface's size, so a larger image
    // would write past the locked memory.
    if (picture == nullptr || picture->getWidth() != static_cast<int>(desc.Width) ||
        picture->getHeight() != static_cast<int>(desc.Height)) {
      surface->Release();
      fatalError("Texture::finalize - some problem with sizes");
      return;
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
      copyTextureUp(*picture, locked.pBits, locked.Pitch, format);
      surface->UnlockRect();
    }
    surface->Release();
  }
}

void Texture::setWorldSpace(bool on) {
  // SphereMapTexture computes a stage's transform from this flag in applyStates, so one already
  // handed over no longer fits after a change.
  worldSpace = on;
  unbindFromStages();
}

void Texture::setTextureMatrix(const Matrix& m) {
  textureMatrix = m;
  unbindFromStages();
}
