#pragma once
// A cube texture the Renderer can draw into face by face. This is the part
// of the cube-target class that the Renderer relies on: registration, the
// surfaces of each face and release/re-creation around a device reset.
#include "foundation/Object.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"

class Renderer;

class CubeRenderTarget : public BaseTexture {
 public:
  static constexpr int kFaceCount = 6;

  explicit CubeRenderTarget(Renderer* owner);
  // Unregisters from the Renderer, then releases the device resources.
  ~CubeRenderTarget() override;
  CubeRenderTarget(const CubeRenderTarget&) = delete;
  CubeRenderTarget& operator=(const CubeRenderTarget&) = delete;

  IDirect3DBaseTexture8* getD3DTexture() override { return cubeTexture; }
  RefPtr<Image> getImage(int index) override;
  int getLevelCount() override { return 1; }
  void bind(int /*stage*/) override {}
  void applyStates(int /*stage*/) override {}
  // Releases the cube texture and the depth surface.
  virtual void releaseResources();
  // Builds the device resources at the requested edge length.
  virtual void create();
  // The colour surface of a face (0-5); one reference for the caller.
  virtual IDirect3DSurface8* getFaceSurface(int face);
  virtual IDirect3DSurface8* getDepthSurface() { return depthSurface; }

  void resize(int edge);
  int getEdgeLength() const { return edgeLength; }

 protected:
  IDirect3DCubeTexture8* cubeTexture = nullptr;
  IDirect3DSurface8* depthSurface = nullptr;
  Renderer* renderer;
  int edgeLength = 0;
};
