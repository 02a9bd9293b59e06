/*
 * Holds a cube texture whose faces come from pictures in memory. create makes the Direct3D cube
 * and six blank images; the caller fills those through getImage, and finalize uploads each with
 * its smaller levels. Once uploaded, bind and applyStates set up reflection lookups, and changing
 * the matrix or the space unbinds the texture so that the next setTexture applies the new value.
 */
#include "rendering/CubeTexture.h"

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"
#include "rendering/TextureStages.h"

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
// would pass that test, hence the first condition.
bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

CubeTexture::CubeTexture(Renderer* owner) : renderer(owner) {}

CubeTexture::~CubeTexture() {
  if (cubeTexture != nullptr) cubeTexture->Release();
  cubeTexture = nullptr;
}

RefPtr<Image> CubeTexture::getImage(int face) {
  // Unlike the render target's version, a face out of range gives a null reference here.
  if (face < 0 || face >= cubeFaceCount) return RefPtr<Image>();
  return faceImages[face];
}

void CubeTexture::create(int edge, bool wantMipmaps, TextureFormat wantedFormat) {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  if (!isPowerOfTwo(edge)) {
    fatalError("CubeTexture::create - size must be power of two");
    return;
  }
  // Made once as a rule; made again, the old cube must not be lost.
  if (cubeTexture != nullptr) cubeTexture->Release();
  cubeTexture = nullptr;
  const int formatIndex = wantedFormat.getFormat();
  // The index is tested first, so a negative one never reaches the table. A level count of 0 asks
  // Direct3D for the full chain down to 1x1, and the managed pool lets the texture survive a
  // device reset.
  if (formatIndex < 0 ||
      FAILED(renderer->getDevice()->CreateCubeTexture(static_cast<UINT>(edge), wantMipmaps ? 0 : 1, 0,
                                                      textureFormatTable[formatIndex], D3DPOOL_MANAGED,
                                                      &cubeTexture))) {
    cubeTexture = nullptr;
    fatalError("CubeTexture::create - couldn't create");
    return;
  }
  for (RefPtr<Image>& picture : faceImages) {
    picture = RefPtr<Image>(new Image);
    picture->create(edge, edge);
  }
  format = wantedFormat;
  edgeSize = edge;
  mipmapped = wantMipmaps;
}

void CubeTexture::finalize() {
  LoadPhases::Scope phase(LoadPhase::texturesCreated);
  for (int face = 0; face < cubeFaceCount; ++face) {
    if (faceImages[face] == nullptr || cubeTexture == nullptr) {
      fatalError("CubeTexture::finalize - texture not initialized");
      return;
    }
    // The first face that fails ends the upload; faces already sent stay in the cube.
    if (!uploadFace(face)) return;
  }
}

// Each level is made from the level above it as it goes up.
bool CubeTexture::uploadFace(int face) {
  // Works on a clone, so the full-size picture remains available from getImage. The clone and its
  // successors are owned here and must be deleted on every way out.
  Image* current = faceImages[face]->clone();
  const UINT levels = cubeTexture->GetLevelCount();
  for (UINT level = 0; level < levels; ++level) {
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(cubeTexture->GetCubeMapSurface(cubeFace(face).d3dFace, level, &surface))) {
      delete current;
      fatalError("CubeTexture::finalize - couldn't get surface");
      return false;
    }
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    // A level the halving could not make (0 pixels wide) is left as it is.
    const bool fits = current->getWidth() == int(desc.Width) && current->getHeight() == int(desc.Height);
    if (fits && SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
      copyTextureUp(*current, locked.pBits, locked.Pitch, format);
      surface->UnlockRect();
    }
    surface->Release();
    // The smaller image is made before its source is deleted. For an edge of 4 with mipmaps, the
    // passes upload 4, 2 and 1 pixels; the image halved after the last pass is just deleted.
    Image* next = current->halfSize();
    delete current;
    current = next;
  }
  delete current;
  return true;
}

void CubeTexture::bind(int stageIndex) { setReflectionMapping(renderer, stageIndex); }

void CubeTexture::unbind(int stageIndex) { clearCoordinateGeneration(renderer, stageIndex); }

void CubeTexture::applyStates(int stageIndex) {
  renderer->setTextureTransform(coordinateBase(renderer, worldSpace) * textureMatrix, stageIndex);
}

void CubeTexture::setTextureMatrix(const Matrix& m) {
  textureMatrix = m;
  unbindFromStages();
}

void CubeTexture::setWorldSpace(bool on) {
  worldSpace = on;
  unbindFromStages();
}
