// Cube render targets on the recording device (the device layer does not
// make cube textures yet): the size rule and a second resize, the six face
// passes of renderScene with their flags, cameras and face surfaces, the
// state restored afterwards, and the faces saved under the texture
// manager's names.
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "foundation/FilePaths.h"
#include "rendering/CubeRenderTarget.h"
#include "rendering/Renderable.h"
#include "rendering/RenderTarget.h"
#include "support/TempDir.h"

namespace {

// An active part that records what each render call saw.
class RecordingPart : public Renderable {
 public:
  // Construction already makes the new part the active one, so with two parts alive the one built
  // last is active until setActivePart is called again.
  explicit RecordingPart(Renderer* r) : renderer(r) { setActivePart(); }
  void render(Renderable* requester, int passFlags) override {
    requesters.push_back(requester);
    flags.push_back(passFlags);
    cameras.push_back(renderer->getCameraMatrix());
    IDirect3DSurface8* target = nullptr;
    // GetRenderTarget hands out a counted reference. It is given back below, so the stored pointer
    // serves only as an address to compare and does not hold a surface that would block a device
    // reset.
    renderer->getDevice()->GetRenderTarget(&target);
    targets.push_back(target);
    if (target != nullptr) target->Release();
  }

  Renderer* renderer;
  std::vector<Renderable*> requesters;
  std::vector<int> flags;
  std::vector<Matrix> cameras;
  std::vector<IDirect3DSurface8*> targets;
};

bool near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

class CubeRenderTargetTest : public RendererFixture {
 protected:
  // Returns a borrowed pointer: the reference from GetCubeMapSurface is dropped at once and the
  // cube texture keeps the surface alive. It stays valid until the cube is resized or reset, and
  // the cube must already have a texture.
  IDirect3DSurface8* face(CubeRenderTarget& cube, D3DCUBEMAP_FACES d3dFace) {
    IDirect3DSurface8* surface = nullptr;
    static_cast<IDirect3DCubeTexture8*>(cube.getD3DTexture())->GetCubeMapSurface(d3dFace, 0, &surface);
    if (surface != nullptr) surface->Release();
    return surface;
  }
};

TEST_F(CubeRenderTargetTest, ASecondResizeReleasesWhatTheFirstHeld) {
  Renderer& r = start();
  // Later counts are taken relative to this one, so default-pool resources made by start() do not
  // matter.
  const int before = device().defaultPoolResources;
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(16);
  // The fake counts the cube texture once, because its six face surfaces are not counted
  // separately, and the depth surface once: 1 + 1 = 2. Had the second resize kept the first pair,
  // the difference would be 4.
  const int held = device().defaultPoolResources - before;
  EXPECT_EQ(held, 2) << "the cube texture and its depth surface";
  cube->resize(32);
  EXPECT_EQ(device().defaultPoolResources - before, held);
  EXPECT_EQ(cube->getEdgeSize(), 32);
  // The fake device refuses a Reset while any default-pool resource is alive, so the cube has to
  // let go of both before it and build them again at the same edge afterwards.
  EXPECT_TRUE(r.reset()) << "nothing left behind to block a reset";
  EXPECT_EQ(cube->getEdgeSize(), 32);
  EXPECT_NE(cube->getD3DTexture(), nullptr);
}

TEST_F(CubeRenderTargetTest, TheEdgeMustBeAPowerOfTwo) {
  Renderer& r = start();
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  // 300 is 256 + 44, so more than one bit is set. The refusal comes before the device is asked,
  // which is why no CreateCubeTexture call is logged.
  cube->resize(300);
  EXPECT_TRUE(debug.contains("CubeRenderTarget:create - size must be power of two"));
  EXPECT_EQ(cube->getD3DTexture(), nullptr);
  EXPECT_EQ(log().count("CreateCubeTexture"), 0);
  // 1 is two to the power 0 and therefore accepted. The refused size before it does not spoil the
  // object.
  cube->resize(1);
  EXPECT_NE(cube->getD3DTexture(), nullptr);
  const std::vector<FakeCall> calls = log().named("CreateCubeTexture");
  ASSERT_EQ(calls.size(), 1u);
  // The logged arguments are edge, levels, usage, format and pool; the format at index 3 is not
  // checked.
  EXPECT_EQ(calls[0].args[0], 1u);
  EXPECT_EQ(calls[0].args[1], 1u) << "one level";
  EXPECT_EQ(calls[0].args[2], D3DUSAGE_RENDERTARGET);
  EXPECT_EQ(calls[0].args[4], D3DPOOL_DEFAULT);
}

TEST_F(CubeRenderTargetTest, RenderSceneDrawsThePartIntoEachFaceWithItsFlags) {
  Renderer& r = start();
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(8);
  // Face f adds (f + 1) * 64 to the low bits: 64 + 1 = 65 for face 0 and 384 + 1 = 385 for face 5.
  // A passFlags of -1 reaches the part as low bits 2, hence 66 to 386.
  struct Case {
    int passFlags;
    std::vector<int> seen;
  } cases[] = {{-1, {66, 130, 194, 258, 322, 386}}, {1, {65, 129, 193, 257, 321, 385}}};
  // On each axis the negative face comes first, the reverse of Direct3D's own numbering, so a face
  // number cannot simply be cast to D3DCUBEMAP_FACES.
  const D3DCUBEMAP_FACES d3dFaces[6] = {D3DCUBEMAP_FACE_NEGATIVE_X, D3DCUBEMAP_FACE_POSITIVE_X,
                                        D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_POSITIVE_Y,
                                        D3DCUBEMAP_FACE_NEGATIVE_Z, D3DCUBEMAP_FACE_POSITIVE_Z};
  for (const Case& c : cases) {
    RecordingPart part(&r);
    RecordingPart requester(&r);
    // Building requester made it the active part; without this call it would be drawn in place of
    // part.
    part.setActivePart();
    cube->renderScene(&requester, c.passFlags);
    EXPECT_EQ(part.flags, c.seen);
    // Stops the test here if a pass is missing, since the loop below indexes six entries.
    ASSERT_EQ(part.targets.size(), 6u);
    for (int f = 0; f < 6; ++f) {
      EXPECT_EQ(part.targets[f], face(*cube, d3dFaces[f])) << "face " << f;
      EXPECT_EQ(part.requesters[f], &requester);
    }
  }
}

TEST_F(CubeRenderTargetTest, FacesAreSeenFromTheWorldMatrixOriginAndTheStateIsRestored) {
  Renderer& r = start();
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(8);
  const Matrix world(Vector(10.0f, 0.0f, 0.0f));
  r.setObjectTransform(world, 0);
  const Frustum frustum(-2.0f, -1.0f, 2.0f, 1.0f, 0.5f, 50.0f, false);
  r.setFrustum(frustum);
  // A width of 30 cannot be mistaken for that of a face, which is 8 pixels wide, so a viewport
  // left over from the face passes would show below.
  const Viewport viewport(1.0f, 2.0f, 30.0f, 20.0f, 0.0f, 1.0f);
  r.setViewport(viewport);
  IDirect3DSurface8* backBuffer = nullptr;
  device().GetRenderTarget(&backBuffer);
  backBuffer->Release();

  RecordingPart part(&r);
  cube->renderScene(nullptr, 1);
  ASSERT_EQ(part.cameras.size(), 6u);
  // Face 1 looks along +x from (10, 0, 0): the camera's z axis is +x.
  const Matrix& c = part.cameras[1];
  // Entries 12 to 14 hold the camera position and 8 to 10 its z axis, the viewing direction.
  EXPECT_TRUE(near(c.m[12], 10.0f) && near(c.m[13], 0.0f) && near(c.m[14], 0.0f));
  EXPECT_TRUE(near(c.m[8], 1.0f) && near(c.m[9], 0.0f) && near(c.m[10], 0.0f));
  EXPECT_TRUE(near(part.cameras[4].m[10], -1.0f)) << "face 4 looks along -z";

  EXPECT_TRUE(r.getCameraMatrix().equals(Matrix()));
  EXPECT_TRUE(r.getObjectTransform(0).equals(world));
  EXPECT_EQ(r.getFrustum().getNear(), frustum.getNear());
  EXPECT_EQ(r.getViewport().getWidth(), viewport.getWidth());
  IDirect3DSurface8* current = nullptr;
  device().GetRenderTarget(&current);
  current->Release();
  EXPECT_EQ(current, backBuffer) << "the target from before the call";
}

TEST_F(CubeRenderTargetTest, FacesAreSavedUnderTheTextureManagersNames) {
  TempDir dir;
  // A directory whose name holds ".jpg" must keep it.
  const std::string base = dir.path() + "art.jpg.d/";
  mkdir(base.c_str(), 0755);
  // baseDirectory is shared by the whole program, so it is put back once the faces are written.
  const String savedBase = baseDirectory;
  baseDirectory = base.c_str();
  Renderer& r = start();
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(4);
  cube->saveFaces("sky", 25);
  baseDirectory = savedBase;
  for (const char* suffix : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) {
    // stat returns 0 when the file exists, for example sky_LF.jpg under the base directory. The
    // picture itself is not read.
    struct stat info {};
    EXPECT_EQ(stat((base + "sky" + suffix + ".jpg").c_str(), &info), 0) << suffix;
  }
}

TEST_F(CubeRenderTargetTest, BindingGeneratesReflectionVectors) {
  Renderer& r = start();
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(4);
  r.setTexture(2, cube.get());
  EXPECT_EQ(r.getTextureState(2, TextureStateId::texCoordIndex), 3);
  EXPECT_EQ(r.getTextureState(2, TextureStateId::transformFlags), 3);
  // Changing the setting unbinds the cube, so it is bound again below; otherwise setting the stage
  // to null would have nothing to undo.
  cube->setWorldSpace(true);
  EXPECT_EQ(boundTextures[2], nullptr);
  r.setTexture(2, cube.get());
  r.setTexture(2, nullptr);
  EXPECT_EQ(r.getTextureState(2, TextureStateId::texCoordIndex), 0);
  EXPECT_EQ(r.getTextureState(2, TextureStateId::transformFlags), 0);
}

}  // namespace
