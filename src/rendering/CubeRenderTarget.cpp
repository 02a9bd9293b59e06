#include "rendering/CubeRenderTarget.h"

#include "foundation/Image.h"
#include "rendering/Renderer.h"

CubeRenderTarget::CubeRenderTarget(Renderer* owner) : renderer(owner) {}

CubeRenderTarget::~CubeRenderTarget() {
  renderer->removeCubeRenderTarget(this);
  CubeRenderTarget::releaseResources();
}

RefPtr<Image> CubeRenderTarget::getImage(int /*index*/) { return RefPtr<Image>(); }

void CubeRenderTarget::releaseResources() {
  if (cubeTexture != nullptr) cubeTexture->Release();
  cubeTexture = nullptr;
  if (depthSurface != nullptr) depthSurface->Release();
  depthSurface = nullptr;
}

void CubeRenderTarget::resize(int edge) {
  edgeLength = edge;
  create();
}

void CubeRenderTarget::create() {
  releaseResources();
  IDirect3DDevice8* device = renderer->getDevice();
  UINT edge = static_cast<UINT>(edgeLength);
  if (FAILED(device->CreateCubeTexture(edge, 1, D3DUSAGE_RENDERTARGET, *renderer->getBackBufferFormat(),
                                       D3DPOOL_DEFAULT, &cubeTexture))) {
    cubeTexture = nullptr;
    return;
  }
  if (FAILED(device->CreateDepthStencilSurface(edge, edge, renderer->getDeviceSettings()->depthFormat,
                                               D3DMULTISAMPLE_NONE, &depthSurface))) {
    depthSurface = nullptr;
  }
}

IDirect3DSurface8* CubeRenderTarget::getFaceSurface(int face) {
  IDirect3DSurface8* faceSurface = nullptr;
  if (cubeTexture == nullptr ||
      FAILED(cubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &faceSurface))) {
    return nullptr;
  }
  return faceSurface;
}
