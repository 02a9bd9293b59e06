/*
 * Draws the surroundings of an object into a cube texture and hands that texture out for
 * reflections. create builds the cube and one depth surface for all faces; renderScene then points
 * the renderer at each face in turn, renders the active part and puts the renderer's state back.
 * getTarget, renderScene and getImage share the single faceSurface slot, so just one face is held
 * at a time. getImage and saveFaces read finished faces back through a system memory copy.
 */
#include "rendering/CubeRenderTarget.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/Frustum.h"
#include "foundation/Viewport.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/CubeTexture.h"
#include "rendering/RenderStateIds.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderable.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

namespace {
// Takes the pointer by reference and nulls it, so releasing twice does nothing the second time.
template <class T>
void releaseInterface(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

bool validFace(int face) { return face >= 0 && face < cubeFaceCount; }
}  // namespace

CubeRenderTarget::CubeRenderTarget(Renderer* owner) : renderer(owner) {}

CubeRenderTarget::~CubeRenderTarget() {
  // The class is named because a virtual call in a destructor cannot reach a derived override. The
  // renderer is used on the next line, so it must outlive the target.
  CubeRenderTarget::releaseResources();
  renderer->removeCubeRenderTarget(this);
}

void CubeRenderTarget::releaseResources() {
  releaseFaceSurface();
  releaseInterface(cubeTexture);
  releaseInterface(depthSurface);
  releaseInterface(systemCopy);
}

void CubeRenderTarget::resize(int edge) {
  // Kept apart from edgeSize so that create, which takes no argument, can rebuild the same size
  // after a device reset.
  requestedEdgeSize = edge;
  create();
}

void CubeRenderTarget::create() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  // Resized again, the target must not lose what it held.
  releaseResources();
  const int e = requestedEdgeSize;
  if (!isPowerOfTwo(e)) {
    fatalError("CubeRenderTarget:create - size must be power of two");
    return;
  }
  IDirect3DDevice8* device = renderer->getDevice();
  D3DSURFACE_DESC colour{};
  D3DSURFACE_DESC depth{};
  {
    // The formats come from whatever target is current when create runs. The inner block drops the
    // reference to it before anything new is made.
    RefPtr<RenderTarget> backBuffer = renderer->getTarget();
    format = backBuffer->getFormat();
    if (backBuffer->getSurface() != nullptr) backBuffer->getSurface()->GetDesc(&colour);
    if (backBuffer->getDepthSurface() != nullptr) backBuffer->getDepthSurface()->GetDesc(&depth);
  }
  const int formatIndex = format.getFormat();
  // A negative index has no row in the format table, so the surface's own Direct3D format is used
  // instead.
  const D3DFORMAT faceFormat = formatIndex >= 0 ? textureFormatTable[formatIndex] : colour.Format;
  if (FAILED(device->CreateCubeTexture(static_cast<UINT>(e), 1, D3DUSAGE_RENDERTARGET, faceFormat, D3DPOOL_DEFAULT,
                                       &cubeTexture))) {
    cubeTexture = nullptr;
    fatalError("CubeRenderTarget::create - couldn't create");
    return;
  }
  edgeSize = e;
  if (FAILED(device->CreateDepthStencilSurface(static_cast<UINT>(e), static_cast<UINT>(e), depth.Format,
                                               colour.MultiSampleType, &depthSurface))) {
    depthSurface = nullptr;
    fatalError("CubeRenderTarget::create - depthstencilcreation failed");
  }
}

IDirect3DSurface8* CubeRenderTarget::getFaceSurface(int face) {
  IDirect3DSurface8* surface = nullptr;
  if (cubeTexture == nullptr || !validFace(face) ||
      FAILED(cubeTexture->GetCubeMapSurface(cubeFace(face).d3dFace, 0, &surface))) {
    return nullptr;
  }
  return surface;
}

// The returned pointer is borrowed: it holds until the next getTarget or releaseFaceSurface, and
// the caller must not release it. getFaceSurface, in contrast, gives its caller a reference.
IDirect3DSurface8* CubeRenderTarget::getTarget(int face) {
  releaseFaceSurface();
  faceSurface = getFaceSurface(face);
  return faceSurface;
}

void CubeRenderTarget::releaseFaceSurface() { releaseInterface(faceSurface); }

Matrix CubeRenderTarget::getFaceViewMatrix(int face, const Vector& eye) {
  const CubeFace& f = cubeFace(face);
  Matrix view;
  // The look-at matrix places the camera in the world; inverting it gives the view.
  view.setLookAt(eye, eye + f.direction, f.up);
  view.invert();
  return view;
}

void CubeRenderTarget::renderScene(Renderable* requester, int passFlags) {
  renderer->endScene();
  renderer->beginScene();
  // All of this is read before the first setCubeTarget, while the renderer still describes the
  // caller's view.
  const Matrix camera = renderer->getCameraMatrix();
  const Matrix world = renderer->getObjectTransform(0);
  const Frustum frustum = renderer->getFrustum();
  const Viewport viewport = renderer->getViewport();
  RefPtr<RenderTarget> previous = renderer->getTarget();

  Matrix base;
  // Outside world space the faces turn with the camera. Only its rotation is kept, since the
  // position comes from the object's centre.
  if (!worldSpace) {
    base = camera;
    base.invert();
    base.setPosition(0.0f, 0.0f, 0.0f);
  }
  const Vector centre = world.getPosition();
  const int flags = passFlags == -1 ? PassFlag::reflection : passFlags;
  Renderable* part = Renderable::getActivePart();
  for (int face = 0; face < cubeFaceCount; ++face) {
    renderer->setCubeTarget(this, face);
    // The face is oriented with the eye at the origin, inverted back to a camera placement and
    // only then moved. With the object at (10, 0, 5), all six cameras stand at (10, 0, 5).
    Matrix faceCamera = base * getFaceViewMatrix(face, Vector(0.0f, 0.0f, 0.0f));
    faceCamera.invert();
    faceCamera.setPosition(faceCamera.getPosition() + centre);
    renderer->setCameraMatrix(faceCamera);
    if (part != nullptr) part->render(requester, flags | PassFlag::cubeFace(face));
    releaseFaceSurface();
    renderer->endScene();
    renderer->beginScene();
  }
  // The target goes back first: Direct3D resets the viewport when the render target changes, so a
  // viewport restored earlier could be lost.
  renderer->setTarget(previous.get());
  renderer->setCameraMatrix(camera);
  renderer->setObjectTransform(world, 0);
  renderer->setFrustum(frustum);
  renderer->setViewport(viewport);
}

RefPtr<Image> CubeRenderTarget::getImage(int face) {
  renderer->endScene();
  renderer->beginScene();
  RefPtr<Image> image(new Image);
  // A bad face or a missing cube yields an empty Image, not null, so saveFaces can call through
  // the result unchecked.
  IDirect3DSurface8* source = validFace(face) ? getTarget(face) : nullptr;
  if (source != nullptr) {
    readSurface(renderer->getDevice(), source, systemCopy, *image,
                "CubeRenderTarget::getImage - sysmemTextureCreate failed",
                "CubeRenderTarget::getImage - copyRects failed");
  }
  releaseFaceSurface();
  renderer->endScene();
  renderer->beginScene();
  return image;
}

void CubeRenderTarget::saveFaces(const String& name, int quality) {
  for (int face = 0; face < cubeFaceCount; ++face) {
    String path;
    // For the name Sky and face 0 the path ends in Sky_LF.jpg; cutting four characters leaves
    // Sky_LF, and saveJPG completes it again.
    buildFilePath(path, name + cubeFace(face).suffix, "jpg", "Textures");
    // saveJPG appends the extension again: only the final one goes.
    path.erase(path.length() - 4, 4);
    getImage(face)->saveJPG(path.getChars(), quality);
  }
}

void CubeRenderTarget::bind(int stageIndex) { setReflectionMapping(renderer, stageIndex); }

void CubeRenderTarget::unbind(int stageIndex) { clearCoordinateGeneration(renderer, stageIndex); }

void CubeRenderTarget::applyStates(int stageIndex) {
  // worldSpace also chose the axes in renderScene, so after changing it the faces must be drawn
  // again to match this transform.
  renderer->setTextureTransform(coordinateBase(renderer, worldSpace) * textureMatrix, stageIndex);
}

void CubeRenderTarget::setTextureMatrix(const Matrix& m) {
  textureMatrix = m;
  unbindFromStages();
}

void CubeRenderTarget::setWorldSpace(bool on) {
  worldSpace = on;
  unbindFromStages();
}
