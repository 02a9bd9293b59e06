#include "rendering/Texture.h"

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

Texture::Texture(Renderer* owner) : renderer(owner) {}

Texture::~Texture() { releaseResources(); }

RefPtr<Image> Texture::getImage(int index) {
  if (index < 0 || index >= maxLevels) return RefPtr<Image>();
  return levelImages[index];
}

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
  if (formatIndex < 0 || width <= 0 || height <= 0 ||
      FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), wantMipmaps ? 0 : 1, 0,
                                   textureFormatTable[formatIndex], D3DPOOL_MANAGED, &d3dTexture))) {
    d3dTexture = nullptr;
    fatalError("Texture::create - create failed");
    return;
  }
  const int deviceLevels = static_cast<int>(d3dTexture->GetLevelCount());
  levelCount = deviceLevels < maxLevels ? deviceLevels : maxLevels;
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
  Image* current = levelImages[0]->clone();
  for (int i = 1; i < levelCount; ++i) {
    Image* next = current->halfSize();
    delete current;
    if (levelImages[i] != nullptr) levelImages[i]->blit(*next, 0, 0);
    current = next;
  }
  delete current;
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
  worldSpace = on;
  unbindFromStages();
}

void Texture::setTextureMatrix(const Matrix& m) {
  textureMatrix = m;
  unbindFromStages();
}
