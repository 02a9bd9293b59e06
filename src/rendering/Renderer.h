#pragma once
// Renderer: the one rendering object. It opens the device (with a fallback
// chain of vertex-processing modes), keeps the frame cycle with lost-device
// recovery, owns the transforms, switches targets, caches every render and
// texture-stage state in its own numbering (only changed states reach the
// device, right before a draw), queues blended triangles and draws them back
// to front, keeps the lights and the material, and creates the device
// resource objects.
//
// The sources are split by concern: Renderer.cpp (device, frame,
// transforms, targets, factories), RendererStates.cpp (the caches),
// RendererDrawing.cpp (drawing and the deferred queues), RendererLights.cpp.
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Frustum.h"
#include "foundation/Matrix.h"
#include "foundation/Object.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "foundation/Viewport.h"
#include "platform/d3d8/d3d8.h"
#include "rendering/BaseTexture.h"
#include "rendering/DeferredRecords.h"
#include "rendering/DepthBucketSort.h"
#include "rendering/DeviceCaps.h"
#include "rendering/DeviceMaterial.h"
#include "rendering/DeviceSettings.h"
#include "rendering/IndexBuffer.h"
#include "rendering/RenderStateIds.h"
#include "rendering/TextureFormat.h"
#include "rendering/VertexBuffer.h"

class Light;
class Texture;
class SphereMapTexture;
class NormalMapTexture;
class BumpEnvTexture;
class RenderTarget;
class Renderable;
class DepthTarget;
class CubeTexture;
class CubeRenderTarget;

// The Direct3D interface made by the start-up sequence; the renderer takes it
// over when it creates the device and releases it in its destructor.
extern IDirect3D8* direct3DInterface;
// Triangles drawn in the current frame (reset by the application per frame).
extern int frameTriangleCount;

constexpr int kRenderStateCount = RenderStateId::count;
constexpr int kTextureStateCount = TextureStateId::count;
constexpr int kWorldMatrixCount = 256;
// Write gates: 0-45 the render state of the same id, then those of
// RenderGate (46 is none).
constexpr int kGateCount = RenderGate::textureStates + 1;

// Ids, stages, gates and matrix indices outside their ranges name no entry:
// setters ignore them and getters answer 0 (false, identity).
class Renderer : public Object {
 public:
  Renderer();
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Device ------------------------------------------------------------------
  // renderTargetFormat: the wished full-screen back-buffer format.
  void init(HWND window, int width, int height, bool fullScreen, bool stencil, bool softwareVertexProcessing,
            const TextureFormat& renderTargetFormat, unsigned adapter, int refreshRate);
  IDirect3D8* getD3D() { return direct3D; }
  IDirect3DDevice8* getDevice() { return device; }
  DeviceCaps* getDeviceCaps() { return &caps; }
  D3DFORMAT* getBackBufferFormat() { return &settings->backBufferFormat; }
  unsigned getAdapter() const { return settings->adapter; }
  bool isFullScreen() const { return settings->fullScreen; }
  bool hasStencil() const { return settings->stencil; }
  DeviceSettings* getDeviceSettings() { return settings; }

  // Frame -------------------------------------------------------------------
  void clear(int flags, const Color& color, int stencil, float z);
  void beginScene();
  void endScene();
  // Between a beginScene and its endScene.
  bool isSceneOpen() const { return sceneOpen; }
  // 1 when the device is lost.
  int present();
  // 0 when the device is usable; 1 while it is lost or could not be reset.
  int respondToLostDevice();
  void resize(int width, int height);
  void setFullScreen(bool fullScreen, int width, int height, bool noReset);
  // Resets the device from the settings; false when the device refused.
  bool reset();
  // Draws `item` once, as a frame would, into a small scratch target in the
  // back buffer's formats, so that the programs its drawing needs are built
  // now (while a loading screen shows) and not in the first frame that
  // shows it. Between frames only; the current target, viewport, camera and
  // world transform are kept, the states are at their defaults afterwards.
  void prepareDrawing(Renderable& item, int passFlags);
  // While on, preparing draws only what warms the driver: each distinct
  // set-up once over all the preparations, with its first primitive
  // (WarmingDraws), all into one scratch target; off again forgets what was
  // drawn. Drawing between the preparations is not touched.
  void setWarmingDraws(bool on);

  // Transforms --------------------------------------------------------------
  void setFrustum(const Frustum& frustum);
  Frustum getFrustum() const { return frustum; }
  void setCameraMatrix(const Matrix& camera);
  Matrix getCameraMatrix() const { return cameraMatrix; }
  void setObjectTransform(const Matrix& m, int index);
  Matrix getObjectTransform(int index) const;
  void setGlobalTransform(const Matrix& m) { globalTransform = m; }
  Matrix getGlobalTransform() const { return globalTransform; }
  void setTextureTransform(const Matrix& m, int stage);
  Matrix getTextureTransform(int stage);
  void setViewport(const Viewport& viewport);
  Viewport getViewport() const { return viewport; }
  float getAspect() const { return aspect; }
  void setClipPlane(int index, const Quaternion& plane);

  // Targets -----------------------------------------------------------------
  void setTarget(RenderTarget* target);
  void setCubeTarget(CubeRenderTarget* target, int face);
  // A new target wrapping the device's current colour and depth surfaces.
  RefPtr<RenderTarget> getTarget();
  // Registration: registered targets are re-created after a device reset.
  void addRenderTarget(RenderTarget* target) { renderTargets.add(target); }
  void addCubeRenderTarget(CubeRenderTarget* target) { cubeTargets.add(target); }
  void removeRenderTarget(RenderTarget* target);
  void removeCubeRenderTarget(CubeRenderTarget* target);
  int getRenderTargetCount() const { return renderTargets.getCount(); }
  int getCubeTargetCount() const { return cubeTargets.getCount(); }

  // Factories: empty objects that the caller sizes and fills; targets are
  // registered so that a reset re-creates them.
  RefPtr<VertexBuffer> createVertexBuffer();
  RefPtr<IndexBuffer> createIndexBuffer();
  RefPtr<Texture> createTexture();
  RefPtr<SphereMapTexture> createSphereMapTexture();
  RefPtr<NormalMapTexture> createNormalMapTexture();
  RefPtr<BumpEnvTexture> createBumpEnvTexture();
  RefPtr<RenderTarget> createRenderTarget();
  RefPtr<DepthTarget> createDepthTarget();
  RefPtr<CubeTexture> createCubeTexture();
  RefPtr<CubeRenderTarget> createCubeRenderTarget();

  // Render-state and texture-stage caches ----------------------------------
  void setRenderState(int id, int value);
  int getRenderState(int id) const;
  void setTextureState(int stage, int id, int value);
  int getTextureState(int stage, int id) const;
  void setRenderStateEnabled(int gate, bool enabled);
  bool isRenderStateEnabled(int gate) const;
  void setMirrored(bool on);
  bool isMirrored() const { return mirrored; }
  void setTexture(int stage, BaseTexture* texture);
  void resetRenderStates();
  void resetTextureStageStates();
  void applyRenderStates();
  void applyTextureStageStates();
  void setRenderStateP(int id, int value);
  void setTextureStateP(int stage, int id, int value);

  // Drawing -----------------------------------------------------------------
  void drawIndexedTriangles(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib, int firstTriangle,
                            int triangleCount);
  void drawIndexedLines(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib, int firstLine,
                        int lineCount);
  void drawLines(const RefPtr<VertexBuffer>& vb, int firstLine, int lineCount);
  void drawPointSprites(const RefPtr<VertexBuffer>& vb, int firstVertex, int count);
  void setDeferredMode(int mode);
  int getDeferredMode() const { return deferredMode; }
  void drawDeferred();
  int saveState();
  void restoreState(int index);
  void releaseState(int index);
  void clearDeferred();
  int getDeferredTriangleCount() const { return triangles.getCount(); }
  int getDeferredDrawCallCount() const { return drawCalls.getCount(); }
  int getDeferredBatchCount() const { return batches.getCount(); }
  float getMinDepth() const { return minDepth; }
  float getMaxDepth() const { return maxDepth; }

  // Lights and material -----------------------------------------------------
  int addLight(Light* light);
  void removeLight(int index);
  void setLight(int index, Light* light);
  void disableLights();
  void enableLights();
  void updateLights();
  void setMaterial(const DeviceMaterial& newMaterial);
  DeviceMaterial getMaterial() const { return material; }

 private:
  bool createDevice();
  void refreshTextureFormatSupport();
  bool checkDisplayFormats(D3DFORMAT& adapterFormat, D3DFORMAT& backBufferFormat);
  void checkDepthFormat(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, D3DFORMAT depthFormat);
  bool tryCreateDevice(D3DPRESENT_PARAMETERS& parameters);
  D3DPRESENT_PARAMETERS presentParameters() const;
  void releaseTargetsForReset(const Array<CubeRenderTarget*>& cubes, const Array<RenderTarget*>& targets);
  void recreateTargetsAfterReset(const Array<CubeRenderTarget*>& cubes, const Array<RenderTarget*>& targets);
  void wrapBackBuffer(RenderTarget* target);
  void forgetBoundTarget(BaseTexture* target);

  void queueTriangles(const RefPtr<VertexBuffer>& vb, const RefPtr<IndexBuffer>& ib, int firstTriangle,
                      int triangleCount, int batch);
  void drawSortedTriangles();
  void drawQueuedDrawCalls();
  DWORD translateRenderState(int id, int value) const;
  DWORD translateTextureState(int stage, int id, int value) const;

  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* device = nullptr;
  Frustum frustum;
  float aspect = 1.0f;
  Viewport viewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  Matrix cameraMatrix;
  Matrix worldMatrices[kWorldMatrixCount];
  DeviceMaterial material;
  int pendingRenderStates[kRenderStateCount] = {};
  int appliedRenderStates[kRenderStateCount] = {};
  int pendingTextureStates[kTextureStageCount][kTextureStateCount] = {};
  int appliedTextureStates[kTextureStageCount][kTextureStateCount] = {};
  // An applied entry the next application sends whatever its pending value
  // (every value, -1 included, is a valid state value).
  bool renderStateStale[kRenderStateCount] = {};
  bool textureStateStale[kTextureStageCount][kTextureStateCount] = {};
  // Entries set (or made stale) since the last application: the only ones
  // an application looks at. One bit per id, and per stage.
  uint64_t renderStatesTouched = 0;
  uint32_t stageStatesTouched[kTextureStageCount] = {};
  uint32_t stagesTouched = 0;
  DeviceCaps caps;
  DeviceSettings* settings;
  Array<CubeRenderTarget*> cubeTargets;
  Array<RenderTarget*> renderTargets;
  Array<DeferredBatch> batches;
  Array<DeferredTriangle> triangles;
  Array<DeferredDrawCall> drawCalls;
  Array<RefPtr<StateSnapshot>> snapshots;
  // Kept from one deferred drawing to the next: released snapshots for
  // reuse, the sort, its runs and the index buffer of the sorted triangles.
  Array<RefPtr<StateSnapshot>> freeSnapshots;
  DepthBucketSort bucketSort;
  Array<VertexGroup> sortedGroups;
  RefPtr<IndexBuffer> sortedIndices;
  // The scratch target of preparing while warming draws are on.
  RefPtr<RenderTarget> warmingTarget;
  bool writeEnabled[kGateCount] = {};
  int deferredMode = 0;
  float minDepth = 100000.0f;
  float maxDepth = 0.0f;
  Array<Light*> lights;
  Matrix globalTransform;
  bool mirrored = false;
  // A reset the device refused: frames are skipped until one succeeds.
  bool resetOutstanding = false;
  bool sceneOpen = false;
};
