#pragma once
// CubeRenderTarget: a cube texture drawn at run time by rendering the active
// part six times, once per face, from a centre point, then bound like any
// cube texture. Registered with the Renderer, it is released before a device
// reset and re-created after it, so its faces must then be drawn again.
// Faces are numbered as in CubeFaces.h.
#include "foundation/Image.h"
#include "foundation/Matrix.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"
#include "rendering/CubeFaces.h"
#include "rendering/TextureFormat.h"

class Renderable;
class Renderer;

class CubeRenderTarget : public BaseTexture {
 public:
  static constexpr int kFaceCount = cubeFaceCount;

  explicit CubeRenderTarget(Renderer* owner);
  // Releases the device resources, then unregisters from the Renderer.
  ~CubeRenderTarget() override;
  CubeRenderTarget(const CubeRenderTarget&) = delete;
  CubeRenderTarget& operator=(const CubeRenderTarget&) = delete;

  IDirect3DBaseTexture8* getD3DTexture() override { return cubeTexture; }
  // One face read back. Finishes the scene drawn so far and begins a new
  // one, with all states at defaults.
  RefPtr<Image> getImage(int face) override;
  int getLevelCount() override { return 0; }
  void bind(int stage) override;
  void unbind(int stage) override;
  void applyStates(int stage) override;
  // Releases the cube texture, the depth surface and the system copy.
  // (Named apart from Object::release, which RefPtr calls.)
  virtual void releaseResources();
  // Builds the device resources at the requested edge, in the back buffer's
  // formats; what the target held before is released first.
  virtual void create();
  // Level 0 of a face; one reference for the caller.
  virtual IDirect3DSurface8* getFaceSurface(int face);
  virtual IDirect3DSurface8* getDepthSurface() { return depthSurface; }

  void resize(int edge);
  int getEdgeSize() const { return edgeSize; }
  int getEdgeLength() const { return edgeSize; }
  int getRequestedEdgeSize() const { return requestedEdgeSize; }
  TextureFormat getFormat() const { return format; }

  // Level 0 of a face, held by the target until releaseFaceSurface.
  IDirect3DSurface8* getTarget(int face);
  void releaseFaceSurface();

  // Draws the active part into all six faces on behalf of `requester`; the
  // pass flags (2 for -1) get the face number + 1 at bit 6. The camera,
  // world matrix 0, frustum, viewport and target are restored afterwards.
  void renderScene(Renderable* requester, int passFlags);
  // The left-handed view from eye along the face's direction.
  static Matrix getFaceViewMatrix(int face, const Vector& eye);
  // Writes the faces as name_LF.jpg ... name_BA.jpg into the texture
  // directory, the names the texture manager loads cube faces by.
  void saveFaces(const String& name, int quality);

  // Both store the value and unbind the target, so that the next
  // Renderer::setTexture applies it.
  void setTextureMatrix(const Matrix& m);
  void setWorldSpace(bool on);

 protected:
  IDirect3DCubeTexture8* cubeTexture = nullptr;
  IDirect3DSurface8* depthSurface = nullptr;
  IDirect3DSurface8* faceSurface = nullptr;
  IDirect3DTexture8* systemCopy = nullptr;
  Renderer* renderer;
  TextureFormat format;
  int edgeSize = 0;
  int requestedEdgeSize = 0;
  Matrix textureMatrix;
  bool worldSpace = false;
};
