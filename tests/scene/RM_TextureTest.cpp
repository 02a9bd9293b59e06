// The texture manager on the device layer: its cache by lower-cased name and
// kind, colour-plus-alpha names, texture sizes within the device limits, the
// pictures' pixels on their way into the levels and GL, and names that are
// missing or would leave the texture directory.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rendering/TextureDeviceFixture.h"
#include "scene/RM_Texture.h"
#include "support/TempDir.h"

namespace {

// The texture directory lies one level below the temporary directory, which leaves room for a
// picture beside it. The picture locator is replaced by one that notes each name it is asked for,
// so tests can tell whether a request was answered from the cache.
class TextureManagerTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    TextureDeviceTest::SetUp();
    // The trailing slash is needed because file names are simply appended to this path.
    textures = dir.path() + "textures/";
    mkdir(textures.c_str(), 0755);
    setPictureLocator([this](String& path, const String& name) {
      // The name is noted before the file is looked for, so requests for missing pictures are
      // counted as well.
      located.push_back(name.getChars());
      // Pictures are saved under their bare name and looked for with .jpg added, so the saving and
      // the looking up must agree on this ending.
      path = String(textures.c_str()) + name + ".jpg";
      struct stat info {};
      return stat(path.getChars(), &info) == 0;
    });
    manager = std::make_unique<RM_Texture>();
    manager->setRenderer(renderer.get());
  }

  void TearDown() override {
    // The manager goes first, so that the textures it holds are let go while the renderer still
    // exists. The locator uses this fixture and must be taken out before the fixture ends.
    manager.reset();
    setPictureLocator(PictureLocator());
    TextureDeviceTest::TearDown();
  }

  // A JPEG picture of one colour, or of two halves (left, right).
  void picture(const std::string& name, int width, int height, const Color& left, const Color& right) {
    Image image;
    image.create(width, height);
    image.fillRect(0, 0, width / 2, height, left);
    // The right half takes what the left leaves, so odd widths are covered too: a picture one
    // pixel wide has an empty left half and gets its one column here.
    image.fillRect(width / 2, 0, width - width / 2, height, right);
    image.saveJPG((textures + name).c_str(), 100);
  }
  void picture(const std::string& name, int width, int height, const Color& colour = Color(1, 0, 0, 1)) {
    picture(name, width, height, colour, colour);
  }

  // A picture of fine detail in every channel, so that a pixel taken from
  // the wrong place or rounded another way shows.
  void patterned(const std::string& name, int width, int height) {
    Image image;
    image.create(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The channels follow different formulas, so swapped channels, rows or columns give
        // another value. At x = 2, y = 3, red is 74 + 33 = 107, green is 2 * 3 * 5 = 30 and blue
        // is (2 ^ 3) * 29 = 29.
        const auto r = static_cast<uint32_t>(x * 37 + y * 11) & 0xFF, g = static_cast<uint32_t>(x * y * 5) & 0xFF;
        const auto b = static_cast<uint32_t>((x ^ y) * 29) & 0xFF;
        image.getPixels()[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    }
    image.saveJPG((textures + name).c_str(), 90);
  }

  // JPEG loses detail, so the pixels drawn by patterned() are not what a loader gets. Expected
  // values start from the decoded file, found by its bare name through the locator just as the
  // manager finds it.
  std::unique_ptr<Image> decoded(const std::string& name) {
    auto image = std::make_unique<Image>();
    image->loadJPG(name.c_str());
    return image;
  }

  // A texture's levels made from `picture` one copy at a time: scaled to
  // width x height, then each level the one above halved and copied into a
  // level of the device's size.
  static std::vector<std::unique_ptr<Image>> levelsOneCopyAtATime(const Image& picture, int width, int height) {
    std::vector<std::unique_ptr<Image>> levels;
    levels.push_back(std::make_unique<Image>());
    levels[0]->create(width, height);
    levels[0]->blitScaled(picture, 0, 0, -1, -1);
    // The copy is separate because `above` is replaced at each step while level 0 has to stay in
    // the list.
    std::unique_ptr<Image> above(levels[0]->clone());
    // Runs until the longer side would reach 0. For 40 x 24 the levels are 40x24, 20x12, 10x6,
    // 5x3, 2x1 and 1x1, six in all, with the shorter side held at 1 once it would vanish.
    for (int i = 1; std::max(width, height) >> i > 0; ++i) {
      std::unique_ptr<Image> half(above->halfSize());
      levels.push_back(std::make_unique<Image>());
      levels[i]->create(std::max(width >> i, 1), std::max(height >> i, 1));
      levels[i]->blit(*half, 0, 0);
      // The next halving starts from the halved picture and not from the level it was copied into.
      // The two can differ in size when a side is odd.
      above = std::move(half);
    }
    return levels;
  }

  // The rows of the level's surface in the layer that differ from the
  // level's picture.
  static int surfaceRowsUnlike(Texture& texture, int level) {
    auto* d3dTexture = static_cast<IDirect3DTexture8*>(texture.getD3DTexture());
    const Image& picture = *texture.getImage(level);
    D3DLOCKED_RECT locked{};
    // A failed lock gives -1, which a caller comparing with 0 sees as a failure too.
    if (FAILED(d3dTexture->LockRect(static_cast<UINT>(level), &locked, nullptr, D3DLOCK_READONLY))) return -1;
    int unlike = 0;
    for (int y = 0; y < picture.getHeight(); ++y) {
      // Rows in the surface are Pitch bytes apart, which can be more than width * 4, so they are
      // compared one at a time and the padding is left out.
      const auto* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
      const uint32_t* expected = picture.getPixels() + size_t(y) * size_t(picture.getWidth());
      unlike += std::memcmp(row, expected, size_t(picture.getWidth()) * 4) != 0 ? 1 : 0;
    }
    // The level must be unlocked again before the texture is used for drawing.
    d3dTexture->UnlockRect(static_cast<UINT>(level));
    return unlike;
  }

  static int levelWidth(const RefPtr<Texture>& texture, int level) { return texture->getImage(level)->getWidth(); }
  static int levelHeight(const RefPtr<Texture>& texture, int level) {
    return texture->getImage(level)->getHeight();
  }

  TempDir dir;
  std::string textures;
  std::vector<std::string> located;
  std::unique_ptr<RM_Texture> manager;
};

TEST_F(TextureManagerTest, ANameInAnyCaseGivesTheOneTextureLoadedOnce) {
  picture("stone", 16, 16);
  RefPtr<Texture> first = manager->getTexture("Stone");
  ASSERT_NE(first, nullptr);
  // How many lookups one load takes is not fixed here. The test just requires that the number
  // stops growing once the texture is in the cache.
  const size_t loads = located.size();
  EXPECT_EQ(manager->getTexture("STONE").get(), first.get());
  EXPECT_EQ(manager->getTexture("stone").get(), first.get());
  EXPECT_EQ(located.size(), loads) << "hits load nothing";
  EXPECT_EQ(located[0], "stone") << "pictures are asked for by the lower-cased name";
  EXPECT_EQ(manager->getCacheCount(), 1);

  RefPtr<SphereMapTexture> sphere = manager->getSphereMapTexture("stone");
  // Both are compared as Texture pointers. The same name asked for as another kind makes a second
  // entry, hence a cache count of 2.
  EXPECT_NE(static_cast<Texture*>(sphere.get()), first.get()) << "one entry per kind";
  EXPECT_EQ(manager->getSphereMapTexture("STONE").get(), sphere.get());
  EXPECT_EQ(manager->getCacheCount(), 2);
}

// The name is split at the plus sign and both parts are lower-cased. The whole name is the cache
// key, so "wall" alone is a different texture from "wall+wallmask".
TEST_F(TextureManagerTest, AColourPlusAlphaNameTakesTheAlphaFromTheSecondPicture) {
  picture("wall", 16, 16, Color(0, 0, 1, 1));
  picture("wallmask", 16, 16, Color(1, 1, 1, 1), Color(0, 0, 0, 1));
  RefPtr<Texture> masked = manager->getTexture("Wall+WallMask");
  EXPECT_EQ(located, (std::vector<std::string>{"wall", "wallmask"}));
  const uint32_t* top = masked->getImage(0)->getPixels();
  // Columns 2 and 13 lie well inside the white half (0 to 7) and the black half (8 to 15), away
  // from the seam where JPEG blurs. The limits leave room for its rounding.
  EXPECT_GE(top[2] >> 24, 0xF0u) << "white in the mask: opaque";
  EXPECT_LE(top[13] >> 24, 0x10u) << "black in the mask: transparent";
  EXPECT_GE(top[13] & 0xFF, 0xF0u) << "the colour comes from the first picture";
  RefPtr<Texture> plain = manager->getTexture("wall");
  EXPECT_NE(plain.get(), masked.get());
  EXPECT_EQ(manager->getTexture("wall+wallmask").get(), masked.get());
}

// The side is the power of two that holds the longer edge: 300 gives 512 and 200 gives 256. A
// device limit on the width cuts the width alone, so 300 x 200 with a limit of 256 becomes 256 x
// 512. The 256 square has the full chain of nine levels, 256 down to 1, and the other cases have a
// single level.
TEST_F(TextureManagerTest, TexturesArePowerOfTwoSquaresWithinTheDeviceLimits) {
  struct Case {
    int pictureWidth, pictureHeight, maxWidth;
    int width, height, levels;
  } cases[] = {{300, 200, 0, 512, 512, 1}, {200, 100, 0, 256, 256, 9}, {300, 200, 256, 256, 512, 1},
               {1, 1, 0, 1, 1, 1}};
  int n = 0;
  for (const Case& c : cases) {
    d3d8OverrideCaps([&](D3DCAPS8& caps) {
      if (c.maxWidth > 0) caps.MaxTextureWidth = static_cast<DWORD>(c.maxWidth);
    });
    // The limits are changed first and the device started after, so that the new renderer sees
    // them. The manager must then be handed that renderer.
    start();
    manager->setRenderer(renderer.get());
    // A new name for each case keeps the cache from answering with the texture of the one before.
    const std::string name = "p" + std::to_string(n++);
    picture(name, c.pictureWidth, c.pictureHeight);
    RefPtr<Texture> texture = manager->getTexture(name.c_str());
    EXPECT_EQ(levelWidth(texture, 0), c.width) << name;
    EXPECT_EQ(levelHeight(texture, 0), c.height) << name;
    EXPECT_EQ(texture->getLevelCount(), c.levels) << name;
  }
}

// Unlike a plain texture, a sphere map is not brought to a power of two. Its nine levels follow
// from the longer side: 300 >> 8 is 1, the last one.
TEST_F(TextureManagerTest, ASphereMapKeepsThePictureSizeWithMipmaps) {
  picture("chrome", 300, 200);
  RefPtr<SphereMapTexture> texture = manager->getSphereMapTexture("chrome");
  EXPECT_EQ(texture->getImage(0)->getWidth(), 300);
  EXPECT_EQ(texture->getImage(0)->getHeight(), 200);
  EXPECT_EQ(texture->getLevelCount(), 9);
  EXPECT_TRUE(texture->isMipmapped());
}

TEST_F(TextureManagerTest, ALoadedTextureDrawsItsPicture) {
  picture("halves", 32, 32, Color(1, 0, 0, 1), Color(0, 1, 0, 1));
  RefPtr<Texture> texture = manager->getTexture("halves");
  renderer->beginScene();
  drawTextured(texture.get());
  renderer->endScene();
  // The two samples lie far from the seam between the halves, and the limits allow for JPEG's
  // small colour errors.
  const uint32_t left = pixel(8, 32), right = pixel(56, 32);
  EXPECT_GE((left >> 16) & 0xFF, 0xF0u);
  EXPECT_LE((left >> 8) & 0xFF, 0x10u);
  EXPECT_GE((right >> 8) & 0xFF, 0xF0u);
  EXPECT_LE((right >> 16) & 0xFF, 0x10u);
}

// A texture's levels hold, bit for bit, what the picture gives when it is
// scaled to the texture's size on its own, each level then halved from the
// one above into a level of the device's size, whether the picture already
// has the texture's size (then it is handed over whole, not copied) or not;
// the alpha picture, at the colour picture's size or scaled to it, likewise.
// Each level's surface holds the level's pixels, and GL draws level 0 one
// texel to a pixel.
TEST_F(TextureManagerTest, EveryLevelHoldsThePictureBitForBitAndGlDrawsItsTexels) {
  struct Case {
    const char* name;
    int width, height;
    int maskWidth, maskHeight;  // 0: no alpha picture
    bool sphereMap;
  } cases[] = {{"atitsside", 64, 64, 0, 0, false},       {"notapoweroftwo", 48, 20, 0, 0, false},
               {"maskofitssize", 64, 64, 64, 64, false}, {"maskofanothersize", 64, 64, 24, 40, false},
               {"spheresquare", 32, 32, 0, 0, true},     {"sphereoblong", 40, 24, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    patterned(c.name, c.width, c.height);
    std::unique_ptr<Image> picture = decoded(c.name);
    std::string name = c.name;
    if (c.maskWidth > 0) {
      const std::string maskName = std::string(c.name) + "mask";
      name += "+" + maskName;
      patterned(maskName, c.maskWidth, c.maskHeight);
      std::unique_ptr<Image> mask = decoded(maskName);
      // The mask is first scaled to the colour picture's size, then turned to grey and copied into
      // its alpha. Scaling to the texture's size comes after that, on colour and alpha together.
      // Another order would round differently and break the exact comparison.
      Image grey;
      grey.create(c.width, c.height);
      grey.blitScaledBilinear(*mask, 0, 0, -1, -1);
      grey.toGreyScale();
      picture->getAlphaFromGreyScale(&grey);
    }
    // Zero stands for keeping the picture's own size, as sphere maps do. The plain pictures become
    // squares of the fixture's drawing size.
    const int side = c.sphereMap ? 0 : size;
    const std::vector<std::unique_ptr<Image>> expected =
        levelsOneCopyAtATime(*picture, side > 0 ? side : c.width, side > 0 ? side : c.height);
    const int levels = static_cast<int>(expected.size());

    RefPtr<Texture> plain;
    RefPtr<SphereMapTexture> sphere;
    if (c.sphereMap) {
      sphere = manager->getSphereMapTexture(name.c_str());
    } else {
      plain = manager->getTexture(name.c_str());
    }
    Texture* texture = c.sphereMap ? sphere.get() : plain.get();
    ASSERT_NE(texture, nullptr);
    // The level count and each level's size are asserted first, because the loop indexes both
    // lists and memcmp reads as many bytes from each picture.
    ASSERT_EQ(texture->getLevelCount(), levels);
    for (int i = 0; i < levels; ++i) {
      const Image& level = *texture->getImage(i);
      ASSERT_EQ(level.getWidth(), expected[i]->getWidth()) << "level " << i;
      ASSERT_EQ(level.getHeight(), expected[i]->getHeight()) << "level " << i;
      const size_t bytes = size_t(level.getWidth()) * size_t(level.getHeight()) * 4;
      EXPECT_EQ(std::memcmp(level.getPixels(), expected[i]->getPixels(), bytes), 0) << "level " << i;
      EXPECT_EQ(surfaceRowsUnlike(*texture, i), 0) << "rows of level " << i << "'s surface unlike the level";
    }
    // Pixels and texels can be matched one to one just when the texture is as large as the target,
    // so sphere maps end here.
    if (side != size) continue;
    renderer->beginScene();
    drawTextured(texture);
    renderer->endScene();
    const TargetPixels drawn = readTargetPixels(renderer->getDevice());
    int unlike = 0;
    for (int i = 0; i < size * size; ++i) {
      // The target's pixels are compared as 24-bit colour, so the texel's alpha byte is masked
      // off.
      unlike += drawn.pixels[i] != (expected[0]->getPixels()[i] & 0xFFFFFFu) ? 1 : 0;
    }
    EXPECT_EQ(unlike, 0) << "pixels drawn unlike their texels";
  }
}

// A warning comes where the size changes between faces: "mixed" changes once, at its third face,
// and is warned about once. "odd" has equal faces and no such warning, but its edge of 200 is
// reported when the cube is created.
TEST_F(TextureManagerTest, CubeFacesOfUnequalSizesAreWarnedAboutAndTheLastFaceSetsTheEdge) {
  const std::string warning =
      "RM_Texture::loadCubeTextureIntern - cubeTextureSize must be both powers of two best is 256:";
  const char* suffixes[] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};
  struct Case {
    const char* name;
    int sides[6];
    int warnings;
    bool powerOfTwo;
  } cases[] = {{"big", {512, 512, 512, 512, 512, 512}, 0, true},
               {"mixed", {256, 256, 128, 128, 128, 128}, 1, true},
               {"odd", {200, 200, 200, 200, 200, 200}, 0, false}};
  for (const Case& c : cases) {
    debug.clear();
    // Cleared for each case, so that the six lookups counted below belong to this cube alone.
    located.clear();
    for (int f = 0; f < 6; ++f) picture(std::string(c.name) + suffixes[f], c.sides[f], c.sides[f]);
    RefPtr<CubeTexture> cube = manager->getCubeTexture(c.name);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(located.size(), 6u) << c.name;
    // The suffix keeps its capitals in the name asked for, and the top face comes third.
    EXPECT_EQ(located[2], std::string(c.name) + "_TP");
    EXPECT_EQ(debug.count(warning + c.name), c.warnings) << c.name;
    EXPECT_EQ(debug.contains("CubeTexture::create - size must be power of two"), !c.powerOfTwo) << c.name;
    // The second request has to give the same cube from the cache.
    EXPECT_EQ(manager->getCubeTexture(c.name).get(), cube.get());
  }
  // Missing faces become one-pixel grey pictures: an edge of 1.
  debug.clear();
  manager->getCubeTexture("nosky");
  EXPECT_TRUE(debug.contains("Image::loadJPG - file not found:nosky_LF"));
  EXPECT_FALSE(debug.contains("CubeTexture::create - size must be power of two"));
}

// A missing picture does not give a null texture: the caller gets one level in the fixed colour,
// and it is cached under its name like a real one. The plain and the sphere version make two
// entries.
TEST_F(TextureManagerTest, AMissingPictureGivesTheDefinedGreyTexture) {
  RefPtr<Texture> texture = manager->getTexture("nothing");
  EXPECT_TRUE(debug.contains("Image::loadJPG - file not found:nothing"));
  ASSERT_EQ(texture->getLevelCount(), 1);
  EXPECT_EQ(texture->getImage(0)->getPixels()[0], RM_Texture::missingPictureColor);
  RefPtr<SphereMapTexture> sphere = manager->getSphereMapTexture("nothing");
  EXPECT_EQ(sphere->getImage(0)->getPixels()[0], RM_Texture::missingPictureColor);
  EXPECT_EQ(manager->getCacheCount(), 2) << "entered as usual";
}

TEST_F(TextureManagerTest, NamesLeavingTheTextureDirectoryAreRefusedUnread) {
  // A picture beside the texture directory that no name may reach.
  Image secret;
  // Saved one level above the texture directory, so "../secret" would name an existing file. A
  // refusal can then not be confused with a picture that is simply missing.
  secret.create(4, 4);
  secret.clear(Color(1, 1, 0, 1));
  secret.saveJPG((dir.path() + "secret").c_str(), 100);
  // `refused` is the part of the name that the message quotes, already lower-cased. For a
  // colour-plus-alpha name it is the offending part alone.
  struct Case {
    const char* name;
    const char* refused;
  } cases[] = {{"../secret", "../secret"},         {"..\\secret", "..\\secret"},
               {"Sub/../../Secret", "sub/../../secret"}, {"/etc/secret", "/etc/secret"},
               {"\\secret", "\\secret"},           {"c:secret", "c:secret"},
               {"wall+../secret", "../secret"}};
  // This picture exists, so in the last case the grey result is due to the refused alpha part.
  picture("wall", 4, 4);
  for (const Case& c : cases) {
    debug.clear();
    located.clear();
    RefPtr<Texture> texture = manager->getTexture(c.name);
    EXPECT_TRUE(debug.consoleContains(
        std::string("RM_Texture::checkName - texture name outside the texture directory refused:") + c.refused))
        << c.name;
    // The name is checked before any lookup. For "wall+../secret" not even the valid first part is
    // asked for.
    EXPECT_TRUE(located.empty()) << c.name << " was looked for";
    EXPECT_EQ(texture->getImage(0)->getPixels()[0], RM_Texture::missingPictureColor) << c.name;
  }
  EXPECT_TRUE(isTextureNameInsideDirectory("stone"));
  // A subdirectory is allowed, and two dots inside a longer name are not a step upwards.
  EXPECT_TRUE(isTextureNameInsideDirectory("sky/stone..old"));
}

}  // namespace
