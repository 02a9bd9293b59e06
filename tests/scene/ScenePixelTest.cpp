// Scene drawing on the real device layer, headless: pixels read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "scene/RM_Texture.h"
#include "scene/SkyBox.h"
#include "scene/StencilShadow.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"
#include "support/TempDir.h"

namespace {

constexpr int kSize = 64;

// A box between two corners, every face wound so that its face normal
// points outward (the front face seen from outside).
RefPtr<Mesh> box(const Vector& lo, const Vector& hi, float grey) {
  RefPtr<Mesh> mesh(new Mesh);
  Vector* v = mesh->setVertexCount(8);
  for (int i = 0; i < 8; ++i) v[i].set((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  mesh->setColorCount(1)->set(grey, grey, grey, 1);
  mesh->setMaterialCount(1);
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  Vector centre = lo + hi;
  centre.scale(0.5f);
  Triangle* t = mesh->setTriangleCount(12);
  for (int q = 0; q < 6; ++q) {
    int a = quads[q][0], b = quads[q][1], c = quads[q][2], d = quads[q][3];
    Vector normal;
    normal.cross(v[b] - v[a], v[c] - v[a]);
    Vector faceCentre = v[a] + v[c];
    faceCentre.scale(0.5f);
    if (normal.dot(faceCentre - centre) < 0) std::swap(b, d);
    t[2 * q].setVertices(a, b, c).setColors(0, 0, 0).setMaterial(0);
    t[2 * q + 1].setVertices(a, c, d).setColors(0, 0, 0).setMaterial(0);
  }
  return mesh;
}

class ScenePixelTest : public ::testing::Test {
 protected:
  void start(bool stencil) {
    renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat(), stencil);
    ASSERT_NE(renderer, nullptr) << "no hidden window or Direct3D interface";
    ASSERT_NE(renderer->getDevice(), nullptr);
  }

  void TearDown() override {
    stencilShadow = nullptr;
    rmTexture.setRenderer(nullptr);
    renderer.reset();
    sysClearFaults();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
  }

  void draw(const RefPtr<Mesh>& mesh) {
    renderer->setObjectTransform(Matrix(), 0);
    mesh->renderMeshDisplay();
  }

  uint32_t pixel(int x, int y) { return readTargetPixel(renderer->getDevice(), x, y); }

  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }

  std::unique_ptr<Renderer> renderer;
};

// A white floor far behind a grey box, a point light to the right of the
// camera: the box's shadow falls on the floor to the left of the box.
TEST_F(ScenePixelTest, StencilShadowDarkensWhatTheBoxHidesFromTheLight) {
  start(true);
  RefPtr<Mesh> floor = box(Vector(-40, -40, 20), Vector(40, 40, 21), 1.0f);
  RefPtr<Mesh> caster = box(Vector(-1, -1, 9), Vector(1, 1, 11), 0.5f);
  floor->createMeshDisplay(renderer.get(), false);
  caster->createMeshDisplay(renderer.get(), false);
  stencilShadow = new StencilShadow(renderer.get());
  renderer->beginScene();
  renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, 1.0f);
  draw(floor);
  draw(caster);
  stencilShadow->addCaster(caster, Vector(5, 0, 0), 100.0f);
  stencilShadow->render();
  renderer->endScene();
  EXPECT_GT(stencilShadow->getShadowTriangleCount(), 0);
  // Floor x = -5 (in the shadow) is column 24, x = +10 (lit) column 48, at z = 20.
  const struct {
    int x;
    int y;
    int expectedGreen;
    const char* what;
  } cases[] = {
      {24, 32, 102, "floor in the shadow: white times 0.4"},
      {48, 32, 255, "floor in the light"},
      {10, 32, 255, "floor left of the shadow"},
      {32, 32, 127, "the box itself is not darkened by its own volume"},
  };
  for (const auto& c : cases) EXPECT_NEAR(green(pixel(c.x, c.y)), c.expectedGreen, 3) << c.what;
}

}  // namespace

namespace {

// Pictures of one colour in a texture directory of the test's own.
class TexturedScenePixelTest : public ScenePixelTest {
 protected:
  TexturedScenePixelTest() : savedTexturePath(iniFile.getString("texturePath")) {
    iniFile.setString("texturePath", pictures.path().c_str());
    picture("red", Color(1, 0, 0, 1));
    for (const char* face : {"sky_LF", "sky_RT", "sky_TP", "sky_BM", "sky_FR", "sky_BA"}) picture(face, Color(0, 1, 0, 1));
  }
  ~TexturedScenePixelTest() override { iniFile.setString("texturePath", savedTexturePath); }

  void picture(const char* name, const Color& colour) {
    Image image;
    image.create(16, 16);
    image.fillRect(0, 0, 16, 16, colour);
    image.saveJPG(pictures.file(name).c_str(), 95);
  }

  // A white square at z = 5 filling the view, with one texture name.
  RefPtr<Mesh> square(const char* textureName) {
    RefPtr<Mesh> mesh(new Mesh);
    Vector* v = mesh->setVertexCount(4);
    v[0].set(-10, 10, 5);
    v[1].set(10, 10, 5);
    v[2].set(10, -10, 5);
    v[3].set(-10, -10, 5);
    mesh->setColorCount(1)->set(1, 1, 1, 1);
    mesh->setMaterialCount(1);
    mesh->getMaterial(0).textureNames.add(String(textureName));
    mesh->setTextureChannelCount(1);
    TextureCoord* c = mesh->getTextureCoordChannel(0)->setCoordCount(4, 2);
    c[0].set(0, 0, 0, 0);
    c[1].set(1, 0, 0, 0);
    c[2].set(1, 1, 0, 0);
    c[3].set(0, 1, 0, 0);
    Triangle* t = mesh->setTriangleCount(2);
    t[0].setVertices(0, 1, 2).setColors(0, 0, 0).setMaterial(0);
    t[1].setVertices(0, 2, 3).setColors(0, 0, 0).setMaterial(0);
    TextureFace* f = mesh->getTextureFaceChannel(0)->setFaceCount(2);
    f[0].set(0, 1, 2);
    f[1].set(0, 2, 3);
    return mesh;
  }

  TempDir pictures;
  String savedTexturePath;
};

TEST_F(TexturedScenePixelTest, TextureMarkersChooseWhatIsDrawn) {
  start(false);
  rmTexture.setRenderer(renderer.get());
  const struct {
    const char* name;
    uint32_t expected;
  } cases[] = {
      {"Red", 0xFF0000u},          // a plain texture, the name lowered
      {"notexture", 0xFFFFFFu},    // the stage unbound: the vertex colour
      {"!senvi-red", 0xFF0000u},   // a sphere map of one colour looks red wherever it is read
      {"!envi-sky", 0x00FF00u},    // a cube map of six green faces
      {"!envi2-sky", 0x00FF00u},   // the same in world space
  };
  for (const auto& c : cases) {
    RefPtr<Mesh> mesh = square(c.name);
    mesh->createMeshDisplay(renderer.get(), false);
    renderer->beginScene();
    renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, 1.0f);
    draw(mesh);
    renderer->endScene();
    uint32_t got = pixel(32, 32);
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 8)
          << c.name << " channel " << shift;
    }
  }
}

TEST_F(TexturedScenePixelTest, SkyBoxShowsItsPictureInEveryDirection) {
  start(false);
  rmTexture.setRenderer(renderer.get());
  SkyBox sky(renderer.get());
  sky.init("red");
  const Vector axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 20000.0f, false));
  for (const Vector& axis : axes) {
    Matrix camera;
    Vector up = axis.y != 0 ? Vector(0, 0, 1) : Vector(0, 1, 0);
    camera.setLookAt(Vector(3, 4, 5), Vector(3, 4, 5) + axis, up);
    renderer->setCameraMatrix(camera);
    renderer->beginScene();
    renderer->clear(1 | 2, Color(0, 0, 1, 0), 0, 1.0f);
    sky.render(nullptr, 1);
    renderer->endScene();
    uint32_t got = pixel(32, 32);
    EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), 255, 8) << axis.x << axis.y << axis.z;
    EXPECT_NEAR(static_cast<int>(got & 0xFF), 0, 8) << axis.x << axis.y << axis.z;
  }
}

}  // namespace
