// The pictures of the default data show what their users take from them:
// cube faces with a tint of their own, letter masks in the shapes of their
// letters, normal maps of unit normals, masks bright where they let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RequestedNames.h"
#include "foundation/Image.h"
#include "support/DefaultData.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb pixelAt(const Image& p, int x, int y) {
  uint32_t v = p.getPixels()[y * p.getWidth() + x];
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

double brightness(const Rgb& c) { return (c.r + c.g + c.b) / 3; }

Rgb mean(const Image& p) {
  Rgb sum{0, 0, 0};
  for (int y = 0; y < p.getHeight(); ++y) {
    for (int x = 0; x < p.getWidth(); ++x) {
      Rgb c = pixelAt(p, x, y);
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
    }
  }
  double n = static_cast<double>(p.getWidth()) * p.getHeight();
  return {sum.r / n, sum.g / n, sum.b / n};
}

double spread(const Image& p) {
  const double m = brightness(mean(p));
  double sum = 0;
  for (int y = 0; y < p.getHeight(); ++y) {
    for (int x = 0; x < p.getWidth(); ++x) sum += std::pow(brightness(pixelAt(p, x, y)) - m, 2);
  }
  return std::sqrt(sum / (static_cast<double>(p.getWidth()) * p.getHeight()));
}

TEST(DefaultPictures, EveryPictureShowsSomethingButThePlainOnes) {
  DefaultDataScope data;
  for (const RequestedFile& f : requestedFiles()) {
    if (f.pictureSide == 0) continue;
    Image picture;
    picture.loadJPG(f.name);
    const std::string name = f.name;
    const bool plain = name == "lyricwhite" || name == "morvane8black";
    if (plain) {
      EXPECT_LT(spread(picture), 0.01) << name;
    } else {
      EXPECT_GT(spread(picture), 0.03) << name;
    }
  }
}

// Pictures the effects repeat across their surfaces (texture wrapping)
// continue over their edges: across that seam they change no more than
// across the middle of the picture.
TEST(DefaultPictures, RepeatedPicturesTile) {
  DefaultDataScope data;
  auto difference = [](const Image& p, int x0, int y0, int x1, int y1, bool columns) {
    double sum = 0;
    const int n = columns ? p.getHeight() : p.getWidth();
    for (int i = 0; i < n; ++i) {
      Rgb a = columns ? pixelAt(p, x0, i) : pixelAt(p, i, y0);
      Rgb b = columns ? pixelAt(p, x1, i) : pixelAt(p, i, y1);
      sum += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
    return sum / n;
  };
  for (const char* name : {"tunnel", "tronic", "tunnel2", "water", "bump2", "BUMP", "ufonew"}) {
    Image p;
    p.loadJPG(name);
    const int w = p.getWidth(), h = p.getHeight();
    const double across = difference(p, w / 2 - 1, 0, w / 2, 0, true);
    EXPECT_LT(difference(p, w - 1, 0, 0, 0, true), 2 * across + 0.05) << name << ": left and right edges";
    const double down = difference(p, 0, h / 2 - 1, 0, h / 2, false);
    EXPECT_LT(difference(p, 0, h - 1, 0, 0, false), 2 * down + 0.05) << name << ": top and bottom edges";
  }
}

// A sky box shows its picture on all six sides, so each edge of the
// picture meets another edge of it, turned or reversed: the four edges,
// read either way, show the same colours, and no seam shows where two sides
// meet.
TEST(DefaultPictures, SkyBoxPicturesMeetThemselvesAtEveryEdge) {
  DefaultDataScope data;
  for (const char* name : {"himmel", "nachthimmel", "farbverl1"}) {
    Image p;
    p.loadJPG(name);
    const int n = p.getWidth();
    ASSERT_EQ(n, p.getHeight()) << name;
    double worst = 0;
    for (int s = 0; s < n; ++s) {
      const Rgb top = pixelAt(p, s, 0);
      const Rgb others[] = {pixelAt(p, n - 1 - s, 0), pixelAt(p, s, n - 1), pixelAt(p, 0, s), pixelAt(p, n - 1, s)};
      for (const Rgb& other : others) {
        worst = std::max({worst, std::fabs(top.r - other.r), std::fabs(top.g - other.g), std::fabs(top.b - other.b)});
      }
    }
    EXPECT_LT(worst, 0.05) << name;
  }
}

TEST(DefaultPictures, CubeFacesCarryATintEachAndMatch) {
  DefaultDataScope data;
  for (const char* cube : {"sv1_spheres", "spheres"}) {
    std::vector<Rgb> tints;
    for (const char* suffix : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) {
      Image face;
      face.loadJPG((std::string(cube) + suffix).c_str());
      ASSERT_EQ(256, face.getWidth()) << cube << suffix;
      ASSERT_EQ(256, face.getHeight()) << cube << suffix;
      Rgb m = mean(face);
      double b = brightness(m);
      tints.push_back({m.r / b, m.g / b, m.b / b});  // the colour apart from its brightness
    }
    for (size_t i = 0; i < tints.size(); ++i) {
      for (size_t j = i + 1; j < tints.size(); ++j) {
        double d = std::fabs(tints[i].r - tints[j].r) + std::fabs(tints[i].g - tints[j].g) +
                   std::fabs(tints[i].b - tints[j].b);
        EXPECT_GT(d, 0.15) << cube << ": faces " << i << " and " << j << " look alike";
      }
    }
  }
}

// The letter masks are the heights of the logo's box letters: white inside
// the letter, black around it (32 x 32, a glyph pixel is five of them from
// 3.5 on).
TEST(DefaultPictures, LetterMasksHaveTheirLettersShapes) {
  DefaultDataScope data;
  struct Probe {
    char letter;
    int cellX, cellY;  // glyph pixel of the 5 x 5 grid
    bool ink;
  };
  const Probe probes[] = {{'T', 0, 0, true}, {'T', 2, 4, true},  {'T', 0, 3, false}, {'L', 0, 2, true},
                          {'L', 4, 4, true}, {'L', 3, 1, false}, {'O', 2, 2, false}, {'O', 0, 2, true},
                          {'V', 0, 0, true}, {'V', 2, 0, false}, {'V', 2, 4, true},  {'E', 4, 2, false},
                          {'Y', 2, 3, true}, {'Y', 0, 4, false}, {'K', 0, 2, true},  {'S', 4, 1, false}};
  for (const Probe& p : probes) {
    Image mask;
    mask.loadJPG((std::string("VY-LOGO1") + p.letter).c_str());
    ASSERT_EQ(32, mask.getWidth());
    const int x = static_cast<int>(3.5 + 5 * p.cellX + 2.5), y = static_cast<int>(3.5 + 5 * p.cellY + 2.5);
    const double level = brightness(pixelAt(mask, x, y));
    if (p.ink) {
      EXPECT_GT(level, 0.6) << p.letter << " " << p.cellX << "," << p.cellY;
    } else {
      EXPECT_LT(level, 0.15) << p.letter << " " << p.cellX << "," << p.cellY;
    }
  }
  for (const char* letter : {"V", "E", "L", "T", "R", "O", "S", "K", "Y"}) {
    Image mask;
    mask.loadJPG((std::string("VY-LOGO1") + letter).c_str());
    EXPECT_LT(brightness(pixelAt(mask, 1, 1)), 0.05) << letter << ": black around the letter";
  }
}

TEST(DefaultPictures, TheNormalMapHoldsUnitNormalsWithRelief) {
  DefaultDataScope data;
  Image map;
  map.loadJPG("NormalMapLayer1");
  ASSERT_EQ(512, map.getWidth());
  int tilted = 0, offLength = 0, samples = 0;
  for (int y = 0; y < 512; y += 3) {
    for (int x = 0; x < 512; x += 3) {
      Rgb c = pixelAt(map, x, y);
      double nx = 2 * c.r - 1, ny = 2 * c.g - 1, nz = 2 * c.b - 1;
      double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      EXPECT_NEAR(1, length, 0.2) << x << "," << y;
      EXPECT_LT(nz, 0) << x << "," << y << ": facing the viewer (-z), where the photo layer's light comes from";
      offLength += std::fabs(length - 1) > 0.06 ? 1 : 0;  // JPEG rings at the sharpest edges
      tilted += nz > -0.9 ? 1 : 0;
      ++samples;
    }
  }
  EXPECT_LT(offLength, samples / 100);
  EXPECT_GT(tilted, samples / 20) << "the hexagons' bevels";
}

TEST(DefaultPictures, MasksAreBrightWhereTheyLetThrough) {
  DefaultDataScope data;
  struct Probe {
    const char* picture;
    int x, y;
    double low, high;  // brightness range
  };
  const Probe probes[] = {
      {"alphamasklayer1", 128, 128, 0.95, 1.0},
      {"alphamasklayer1", 4, 4, 0.0, 0.05},  // the photo's oval
      {"morvane8alpha", 16, 16, 0.55, 0.7},
      {"morvane8alpha", 0, 0, 0.1, 0.35},  // a soft halo
      {"einblend1", 64, 64, 0.6, 1.0},
      {"einblend1", 2, 2, 0.0, 0.4},  // slides in from the middle
      {"fadeglow", 16, 16, 0.8, 1.0},
      {"fadeglow", 0, 0, 0.0, 0.1},  // a bright cell, dark edge
      {"kreis", 64, 64, 0.0, 0.1},
      {"kreis", 64, 21, 0.45, 1.0},  // a ring, half bright: the ripple grid adds it 450 times
      {"flare", 64, 64, 0.7, 1.0},
      {"flare", 2, 2, 0.0, 0.05},  // a soft haze
  };
  for (const Probe& p : probes) {
    Image picture;
    picture.loadJPG(p.picture);
    double level = brightness(pixelAt(picture, p.x, p.y));
    EXPECT_GE(level, p.low) << p.picture << " " << p.x << "," << p.y;
    EXPECT_LE(level, p.high) << p.picture << " " << p.x << "," << p.y;
  }
}

}  // namespace
