/*
 * Paints the sample pictures in code, from font pages and sky textures to masks, a normal map and
 * a landscape. A recipe typically creates its Picture, sets each pixel with shade or fill, paints
 * discs, rings, rectangles or glyphs over that, and returns the picture by value. Shading
 * overwrites the canvas, so it has to come before the shapes, and a later shape covers an earlier
 * one. No mutable state is shared between recipes: variation comes from the seed argument or from
 * seedOf, and the random draws run in sequence, so adding or moving one changes what is painted
 * after it.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>

#include "Glyphs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One glyph with `pixel` picture pixels per glyph pixel, its top left at x, y.
void drawGlyph(Picture& picture, const Glyph& glyph, double x, double y, double pixel, const Rgb& colour) {
  for (int gy = 0; gy < glyph.height; ++gy) {
    for (int gx = 0; gx < glyph.width; ++gx) {
      if (glyph.ink(gx, gy)) {
        // Neighbouring squares share an edge. With whole x, y and pixel these edges fall on pixel
        // borders, so no partly covered pixels appear between them.
        picture.rect(x + gx * pixel, y + gy * pixel, x + (gx + 1) * pixel, y + (gy + 1) * pixel, colour);
      }
    }
  }
}

// A line of text centred on centreX, its top at y; a gap of one glyph pixel
// between characters.
void drawText(Picture& picture, const std::string& text, double centreX, double y, double pixel, const Rgb& colour,
              bool blockGlyphs) {
  // Six glyph pixels per character are five of glyph and one of gap, so this expects glyphs five
  // wide. The last gap is taken off before centring: "LOADING" at pixel 2 is 7 x 12 - 2 = 82 wide
  // and starts at 128 - 41 = 87.
  const double advance = 6 * pixel;
  double x = centreX - (advance * static_cast<double>(text.size()) - pixel) / 2;
  for (char c : text) {
    drawGlyph(picture, blockGlyphs ? blockGlyph(c) : smallGlyph(c), x, y, pixel, colour);
    x += advance;
  }
}

// Scales u and v so that the picture spans exactly one noise period each way, which makes opposite
// edges match. Callers that pass a multiple of u or v must keep it whole if the result has to
// tile.
double periodicNoise(double u, double v, int period, int octaves, uint64_t seed) {
  return fractalNoise(u * period, v * period, period, octaves, seed);
}

// A sky box shows the whole picture on each of its six sides, so every edge
// of a sky picture meets some edge of itself, turned or reversed. A colour
// that depends only on the distance from the middle is the same along every
// edge read either way; detail faded out towards the edges then leaves no
// seam where two sides meet.
double middleDistance(double u, double v) { return std::hypot(u - 0.5, v - 0.5) / std::sqrt(0.5); }
// Gives 0 on the border and 1 from 0.15 inwards, about 38 pixels of a 256-pixel picture. Sky
// recipes multiply their clouds by it.
double detailAwayFromEdges(double u, double v) {
  return smoothstep(0.0, 0.15, std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
}

// Shading of a ball seen from the front: the normal at picture point (u, v)
// of a disc filling the picture, z towards the viewer; false outside.
bool ballNormal(double u, double v, double& nx, double& ny, double& nz) {
  // Maps the picture to -1 to 1 on both axes. v runs down the picture, so ny is flipped to point
  // up.
  nx = (u - 0.5) * 2;
  ny = (0.5 - v) * 2;
  double r2 = nx * nx + ny * ny;
  // Has to precede the square root. On false nz is left unset, so callers return their background
  // colour before using the normal.
  if (r2 >= 1) return false;
  nz = std::sqrt(1 - r2);
  return true;
}

}  // namespace

// Both ends are included, and first above last gives an empty string. The counter is an int so
// that it can pass the largest char value and end the loop.
std::string asciiRange(char first, char last) {
  std::string characters;
  for (int c = first; c <= last; ++c) characters += static_cast<char>(c);
  return characters;
}

// Lays the characters out row by row in the order of the string, so a cell's index is the position
// in the string and not the character code. cellSize must be from 1 to pageSize, since the column
// count is used as a divisor.
Picture fontPage(int pageSize, int cellSize, const std::string& characters, bool blockGlyphs, const Rgb& ink) {
  Picture page(pageSize, pageSize);
  page.fill(grey(0));
  const int columns = pageSize / cellSize;
  for (size_t i = 0; i < characters.size(); ++i) {
    const Glyph glyph = blockGlyphs ? blockGlyph(characters[i]) : smallGlyph(characters[i]);
    const double pixel = std::floor(static_cast<double>(cellSize) / 8);
    const double scale = blockGlyphs ? 1 : pixel;
    const double x = static_cast<double>(i % columns) * cellSize + (cellSize - glyph.width * scale) / 2;
    const double y = static_cast<double>(i / columns) * cellSize + (cellSize - glyph.height * scale) / 2;
    // At scale 1 a half-pixel start would smear each block glyph pixel over two neighbours. A
    // glyph 5 wide in a 16-pixel cell would start at 5.5 and is moved to 5.
    drawGlyph(page, glyph, blockGlyphs ? std::floor(x) : x, blockGlyphs ? std::floor(y) : y, scale, ink);
  }
  return page;
}

Picture loadingScreen() {
  Picture p(256, 256);
  p.shade([](double u, double v) { return mix(rgb(0.78, 0.84, 0.92), rgb(0.52, 0.62, 0.78), v * 0.8 + u * 0.2); });
  // Radii run 18, 34, 50, 66, 82 around a point near the lower right, so the outer rings run off
  // the picture. The text is painted last because these rings pass through its place.
  for (int k = 0; k < 5; ++k) p.ring(200, 200, 18.0 + 16 * k, 5, rgb(0.86, 0.9, 0.96));
  p.disc(200, 200, 10, rgb(0.95, 0.6, 0.45));
  drawText(p, "LOADING", 128, 232, 2, rgb(0.35, 0.42, 0.55), true);
  return p;
}

Picture rainbowGradient() {
  Picture p(256, 256);
  // Rings of colour round the middle: seamless as a sky box (middleDistance).
  p.shade([](double u, double v) {
    const double d = middleDistance(u, v);
    // d is 0 in the middle and 1 in the corners, so the hue covers half the colour circle, 0.05 to
    // 0.55, while the share of white falls from 0.25 to 0.05.
    return mix(hue(0.05 + 0.5 * d), grey(1), 0.15 + 0.1 * std::cos(d * kPi)) * 0.85;
  });
  return p;
}

Picture seaGradient() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    // One whole sine wave across the width lets the left and right edges meet. The clamp is needed
    // because the wobble pushes t up to 0.08 outside 0 to 1 near the top and bottom.
    double t = clamp01(v + 0.08 * std::sin(u * 2 * kPi));
    // Bright: the plasma landscape multiplies it by its dim height colours.
    Rgb deep = rgb(0.25, 0.45, 1), green = rgb(0.35, 1, 0.75), sand = rgb(1, 0.95, 0.6);
    return t < 0.5 ? mix(deep, green, t * 2) : mix(green, sand, (t - 0.5) * 2);
  });
  return p;
}

Picture blotches(uint64_t seed) {
  Picture p(256, 256);
  p.shade([seed](double u, double v) {
    double n = periodicNoise(u, v, 6, 4, seed);
    // Noise below 0.42 is plain dark and above 0.62 plain light; the narrow range between them
    // forms the soft rims of the blotches.
    return mix(rgb(0.12, 0.16, 0.26), rgb(0.55, 0.68, 0.9), smoothstep(0.42, 0.62, n));
  });
  return p;
}

Picture ringTunnel() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    // The high power narrows the cosine to a thin ring: it is 1 at v = 0 and has dropped to half
    // by about v = 0.06.
    double ring = std::pow(std::fabs(std::cos(v * kPi)), 40);  // one bright ring across v = 0 and 1
    double band = std::pow(std::fabs(std::cos(v * 2 * kPi)), 6) * 0.25;
    // The absolute cosine peaks at every eighth of u, and u = 0 and u = 1 lie on the same stripe,
    // so the picture closes round the tunnel.
    double stripes = std::pow(std::fabs(std::cos(u * 8 * kPi)), 30);
    return rgb(0.3, 0.9, 1) * ring + rgb(0.5, 0.2, 0.9) * (stripes * (0.35 + band)) + rgb(0.1, 0.3, 0.5) * band;
  });
  return p;
}

Picture wallPanels(uint64_t seed) {
  Picture p(256, 256);
  const int panels = 4;
  p.shade([seed](double u, double v) {
    // The fractional parts give the place within one panel, 0 to 1, and edge is then the distance
    // to that panel's nearest side.
    double pu = u * panels - std::floor(u * panels), pv = v * panels - std::floor(v * panels);
    double edge = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv));
    double grime = periodicNoise(u, v, 16, 3, seed);
    Rgb metal = mix(rgb(0.14, 0.16, 0.2), rgb(0.28, 0.31, 0.36), grime);
    // Bevel: light on the top and left edges, shadow on the others.
    double bevel = edge < 0.06 ? ((pu < 0.06 || pv < 0.06) ? 0.18 : -0.18) : 0;
    // A panel is 64 pixels wide, so 0.015 catches only the outermost pixel, whose centre lies at
    // 0.0078; the next is at 0.023. The groove adds to the bevel, giving -0.12 on the lit sides
    // and -0.48 on the others.
    double groove = edge < 0.015 ? -0.3 : 0;
    return metal + grey(bevel + groove);
  });
  for (int y = 0; y < panels; ++y) {
    for (int x = 0; x < panels; ++x) {
      for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of corner picks left or right and bit 1 top or bottom. In the first panel the
        // rivets sit at 7.68 and 56.32 pixels.
        double cx = (x + ((corner & 1) ? 0.88 : 0.12)) * 256.0 / panels;
        double cy = (y + ((corner & 2) ? 0.88 : 0.12)) * 256.0 / panels;
        p.disc(cx, cy, 2.5, rgb(0.6, 0.62, 0.66));
      }
    }
  }
  return p;
}

Picture circuitBoard(uint64_t seed) {
  Picture p(256, 256);
  p.shade([seed](double u, double v) {
    double n = periodicNoise(u, v, 8, 2, seed);
    return mix(rgb(0.02, 0.05, 0.18), rgb(0.04, 0.1, 0.28), n);
  });
  // The board tiles: what runs over an edge comes back at the opposite one.
  auto wrapped = [&p](const std::function<void(double dx, double dy)>& paint) {
    // Paints the same shape nine times, shifted by a whole picture each way. Shapes drawn without
    // this helper have to stay inside the board to keep it tiling.
    for (int oy = -1; oy <= 1; ++oy) {
      for (int ox = -1; ox <= 1; ++ox) paint(ox * p.width(), oy * p.height());
    }
  };
  Random random(seed);
  const Rgb trace = rgb(0.2, 0.95, 1);
  const double grid = 16;
  for (int t = 0; t < 34; ++t) {
    // Starts in the middle of a 16-pixel grid cell, 8 to 248. All steps are whole cells, so
    // separate traces meet exactly on these points.
    double x = grid * random.below(16) + grid / 2, y = grid * random.below(16) + grid / 2;
    wrapped([&](double dx, double dy) { p.ring(x + dx, y + dy, 3.5, 2, trace); });
    int direction = random.below(4);
    // The limit is drawn again before each step, so a trace gets 2 to 7 steps. Taking the call out
    // of the loop would change the lengths and every random number that follows.
    for (int step = 0; step < 2 + random.below(6); ++step) {
      double sx = direction == 0 ? 1 : direction == 2 ? -1 : 0, sy = direction == 1 ? 1 : direction == 3 ? -1 : 0;
      // Exactly one of sx and sy is 0 here, so this fills in that one and turns the step into a
      // diagonal, using one further random number.
      if (random.uniform() < 0.35) {
        sx = sx != 0 ? sx : (random.uniform() < 0.5 ? 1 : -1);
        sy = sy != 0 ? sy : (random.uniform() < 0.5 ? 1 : -1);
      }
      // The position is not wrapped back. Seven steps move at most 112 pixels from the start, so
      // the copies one picture away still bring everything onto the board.
      double nx = x + sx * grid, ny = y + sy * grid;
      wrapped([&](double dx, double dy) { p.line(x + dx, y + dy, nx + dx, ny + dy, 2, trace); });
      x = nx;
      y = ny;
      if (random.uniform() < 0.3) direction = random.below(4);
    }
    wrapped([&](double dx, double dy) { p.disc(x + dx, y + dy, 3.5, trace); });
  }
  // Chips: dark rectangles with pins.
  for (int c = 0; c < 3; ++c) {
    // Corners lie from 16 to 192, so a chip with its pins reaches at most 232 across and 219 down.
    // It stays inside the board and needs no wrapping. Painted after the traces, it hides those
    // beneath it.
    double x = grid * (1 + random.below(12)), y = grid * (1 + random.below(12));
    p.rect(x, y, x + 40, y + 24, rgb(0.05, 0.07, 0.1));
    for (int pin = 0; pin < 5; ++pin) {
      p.rect(x + 4 + pin * 8, y - 3, x + 7 + pin * 8, y, trace * 0.8);
      p.rect(x + 4 + pin * 8, y + 24, x + 7 + pin * 8, y + 27, trace * 0.8);
    }
  }
  return p;
}

Picture sphereMapHighlight() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    double nx, ny, nz;
    if (!ballNormal(u, v, nx, ny, nz)) return rgb(0.02, 0.04, 0.08);
    Rgb sky = mix(rgb(0.1, 0.45, 0.75), rgb(0.7, 0.95, 1), clamp01(ny));
    Rgb ground = mix(rgb(0.05, 0.2, 0.25), rgb(0.02, 0.05, 0.1), clamp01(-ny));
    // The two halves have different colours at ny = 0, which leaves a sharp horizon across the
    // ball.
    Rgb base = ny > 0 ? sky : ground;
    // nz is 1 in the middle and falls to 0 at the outline. The cube keeps the rim light close to
    // the outline: at 0.8 of the radius nz is 0.6 and the rim only 0.064.
    double rim = std::pow(1 - nz, 3);
    // The light comes from the upper left front. Its vector is just short of unit length (squared
    // 0.99), so the 40th power peaks near 0.82 and not at 1; changing the weights changes the
    // brightness as well as the direction.
    double spot = std::pow(clamp01(-0.5 * nx + 0.5 * ny + 0.7 * nz), 40);
    return base + rgb(0.7, 0.9, 1) * rim + rgb(1, 0.5, 0.9) * spot;
  });
  return p;
}

Picture glowingFrame() {
  Picture p(128, 128);
  p.shade([](double u, double v) {
    double d = std::min(std::min(u, 1 - u), std::min(v, 1 - v));  // distance to the border
    double frame = std::exp(-std::pow((d - 0.1) / 0.025, 2));
    double glow = std::exp(-std::fabs(d - 0.1) / 0.08) * 0.4;
    // A grid cell is 16 pixels wide, so 0.04 of it takes in only the first pixel centre, at 0.031,
    // and the lines come out one pixel thick.
    double grid = (std::fmod(u * 8, 1.0) < 0.04 || std::fmod(v * 8, 1.0) < 0.04) ? 0.12 : 0;
    return rgb(0.4, 0.95, 1) * frame + rgb(0.1, 0.4, 0.9) * glow + rgb(0.1, 0.3, 0.5) * grid + rgb(0.08, 0.16, 0.3);
  });
  return p;
}

Picture metalBall() {
  Picture p(128, 128);
  p.shade([](double u, double v) {
    double nx, ny, nz;
    if (!ballNormal(u, v, nx, ny, nz)) return grey(0.05);
    // The gradient is fully dark below ny = -0.375 and fully light above 0.875; the narrow band
    // added at ny = 0 marks the horizon.
    double sky = clamp01(ny * 0.8 + 0.3);
    Rgb base = mix(rgb(0.15, 0.13, 0.12), rgb(0.85, 0.88, 0.95), sky);
    double horizon = std::exp(-std::pow(ny / 0.06, 2)) * 0.5;
    double highlight = std::pow(clamp01(-0.4 * nx + 0.6 * ny + 0.7 * nz), 60);
    return base + grey(horizon + highlight);
  });
  return p;
}

Picture whiteRing() {
  Picture p(128, 128);
  p.shade([](double u, double v) {
    // Both bell curves below share the radius 0.34, a sharp ring and a faint wide halo, and
    // together they peak at 0.62.
    double r = std::hypot(u - 0.5, v - 0.5);
    // Half bright: the ripple grid adds it 450 times over.
    return grey(0.5 * std::exp(-std::pow((r - 0.34) / 0.05, 2)) + 0.12 * std::exp(-std::pow((r - 0.34) / 0.12, 2)));
  });
  return p;
}

Picture softGlow(int size, const Rgb& centre, const Rgb& edge, double falloff) {
  Picture p(size, size);
  p.shade([&](double u, double v) {
    // r reaches 1 at the middle of each side, so with a positive falloff the glow is black there
    // and in the corners, and a sprite shows no square outline.
    double r = clamp01(std::hypot(u - 0.5, v - 0.5) * 2);
    double level = std::pow(1 - r, falloff);
    // The squared level keeps the centre colour near the middle. With falloff 2, halfway out,
    // level is 0.25 and the centre colour's share 0.0625, so the edge colour dominates at a
    // quarter brightness.
    return mix(edge, centre, level * level) * level;
  });
  return p;
}

Picture bubble() {
  Picture p(128, 128);
  p.shade([](double u, double v) {
    double nx, ny, nz;
    if (!ballNormal(u, v, nx, ny, nz)) return grey(0);
    double rim = std::pow(1 - nz, 2.5);
    double highlight = std::pow(clamp01(-0.5 * nx + 0.55 * ny + 0.67 * nz), 80);
    // A smaller, half-bright reflection on the side opposite the main highlight; the higher power
    // makes it tighter.
    double second = std::pow(clamp01(0.55 * nx - 0.5 * ny + 0.67 * nz), 200) * 0.5;
    Rgb film = mix(rgb(0.4, 0.8, 1), rgb(1, 0.6, 0.9), clamp01(0.5 + nx * 0.5));
    // The film is almost clear in the middle, 0.08, and rises to 0.98 at the outline.
    return film * (0.08 + 0.9 * rim) + grey(highlight + second);
  });
  return p;
}

Picture rivetedPanel(uint64_t seed) {
  Picture p(128, 128);
  p.shade([seed](double u, double v) {
    // The noise runs through 64 cells down but only 4 across, which draws each grain 16 times
    // longer than it is high, like horizontal brushing.
    double brushed = valueNoise(u * 4, v * 64, 64, seed) * 0.08;
    double pu = std::fmod(u * 2, 1.0), pv = std::fmod(v * 2, 1.0);
    double seam = (pu < 0.02 || pv < 0.02) ? -0.25 : 0;
    // Rust brown: set off from the ufo scene's grey by its hue, and, low in
    // green and blue, never washed out to white by the scene's glow.
    return rgb(0.4, 0.16, 0.08) + grey(brushed + seam * 0.4);
  });
  for (int i = 0; i < 8; ++i) {
    for (int s = 0; s < 2; ++s) {
      // Rivets sit every 16 pixels, 6 pixels in from the seams at 0 and 64. Swapping along and
      // across in the second disc gives the columns to match the rows.
      double along = 8 + i * 16.0, across = 6 + s * 64.0;
      p.disc(along, across, 2.2, rgb(0.6, 0.38, 0.22));
      p.disc(across, along, 2.2, rgb(0.6, 0.38, 0.22));
    }
  }
  return p;
}

Picture caustics(uint64_t seed) {
  Picture p(256, 256);
  p.shade([seed](double u, double v) {
    double warp = periodicNoise(u, v, 4, 2, seed + 1) * 0.5;
    // The warp moves the lookup by the same amount on both axes. It repeats over the picture
    // itself, so the shifted noise still tiles.
    double n = periodicNoise(u + warp / 4, v + warp / 4, 5, 3, seed);
    // Brightness peaks where the noise crosses 0.5 and falls off fast: n = 0.55 gives 0.9 to the
    // 10th power, about 0.35. This turns the contour at 0.5 into thin bright lines.
    double lines = std::pow(1 - std::fabs(2 * n - 1), 10);
    return rgb(0.03, 0.22, 0.42) + rgb(0.5, 0.85, 1) * lines;
  });
  return p;
}

Picture heightField(uint64_t seed) {
  Picture p(256, 256);
  // Small, steep bumps: the metaballs' normals turn every way in them, so
  // the side facing their light sparkles instead of washing out white.
  p.shade([seed](double u, double v) { return grey(periodicNoise(u, v, 32, 2, seed)); });
  return p;
}

Picture chromeHorizon() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    if (v < 0.5) {
      double t = v / 0.5;
      // Squaring t holds the dark blue high up and brightens quickly towards the horizon. The
      // white line is added only in this upper half, so it ends sharply where the ground begins.
      return mix(rgb(0.1, 0.2, 0.5), rgb(0.85, 0.92, 1), t * t) + grey(std::exp(-std::pow((v - 0.5) / 0.01, 2)));
    }
    double t = (v - 0.5) / 0.5;
    // Twenty whole waves across keep the left and right edges equal; the t term slants the
    // streaks.
    double streak = 0.05 * std::sin(u * 40 * kPi + t * 8);
    return mix(rgb(0.35, 0.28, 0.22), rgb(0.06, 0.05, 0.04), std::sqrt(t)) + grey(streak);
  });
  return p;
}

Picture cloudySky(uint64_t seed) {
  Picture p(256, 256);
  p.shade([seed](double u, double v) {
    Rgb sky = mix(rgb(0.18, 0.38, 0.75), rgb(0.5, 0.7, 0.92), middleDistance(u, v));
    double n = periodicNoise(u, v, 4, 5, seed);
    // Cover starts at noise 0.5 and is full at 0.75, while the grey shade below starts only at
    // 0.7, so thin cloud is white and just the thick parts darken.
    double cloud = smoothstep(0.5, 0.75, n) * detailAwayFromEdges(u, v);
    return mix(sky, mix(grey(1), rgb(0.75, 0.78, 0.85), smoothstep(0.7, 0.9, n)), cloud);
  });
  return p;
}

Picture nightSky(uint64_t seed) {
  Picture p(256, 256);
  p.shade([seed](double u, double v) {
    Rgb sky = mix(rgb(0.02, 0.03, 0.1), rgb(0.08, 0.12, 0.3), middleDistance(u, v));
    double n = periodicNoise(u, v, 4, 5, seed);
    return mix(sky, rgb(0.2, 0.22, 0.35), 0.5 * smoothstep(0.55, 0.8, n) * detailAwayFromEdges(u, v));
  });
  // Stars are painted over the clouds. Their centres stay 4 pixels from the border and their
  // radius is at most 1.3, so none is cut at an edge where two sky sides meet.
  Random stars(seed);
  for (int i = 0; i < 60; ++i) {
    p.disc(stars.range(4, 252), stars.range(4, 252), stars.range(0.5, 1.3), grey(stars.range(0.5, 0.9)));
  }
  return p;
}

Picture lacquer() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    // A faint diagonal sheen, strongest where u + v = 0.8.
    double highlight = std::exp(-std::pow((u + v - 0.8) / 0.25, 2)) * 0.1;
    return rgb(0.82, 0.83, 0.85) + grey(highlight);
  });
  return p;
}

Picture card(char letter, const Rgb& colour, int emblem) {
  Picture p(128, 128);
  p.fill(grey(0.95));
  p.rect(6, 6, 122, 122, colour);
  p.rect(12, 12, 116, 116, colour * 0.6);
  // Five glyph pixels of 10 make the letter 50 wide, so 25 to each side of 64 centres it. It spans
  // 39 to 89 and clears the corner emblems, which end at 31.
  drawGlyph(p, blockGlyph(letter), 64 - 25, 64 - 25, 10, grey(1));
  for (int corner = 0; corner < 4; ++corner) {
    double cx = (corner & 1) ? 104 : 24, cy = (corner & 2) ? 104 : 24;
    // An emblem other than 0, 1 or 2 leaves the corners empty. The last shape is a diamond, the
    // points whose two axis distances sum to less than 7.
    if (emblem == 0) p.disc(cx, cy, 6, grey(1));
    if (emblem == 1) p.ring(cx, cy, 5, 3, grey(1));
    if (emblem == 2)
      p.cover(
          cx - 7, cy - 7, cx + 7, cy + 7, [&](double x, double y) { return std::fabs(x - cx) + std::fabs(y - cy) < 7; },
          grey(1));
  }
  return p;
}

Picture stripedFlag() {
  Picture p(128, 128);
  p.shade([](double, double v) {
    return v < 1.0 / 3 ? rgb(0.1, 0.2, 0.7) : v < 2.0 / 3 ? grey(0.95) : rgb(0.8, 0.1, 0.1);
  });
  p.disc(40, 64, 18, rgb(1, 0.85, 0.1));
  p.transform([](const Rgb& old, double u, double v) {
    // At the pixel centres of a 128-pixel picture each sine is exactly 1 or -1 in turn, so this is
    // a one-pixel checker of plus and minus 0.04. The factor 128 has to follow the picture size.
    // Running after the disc, it covers that too.
    double weave = 0.04 * std::sin(u * 128 * kPi) * std::sin(v * 128 * kPi);
    return old + grey(weave);
  });
  return p;
}

Picture environmentFace(int set, int face) {
  static const Rgb tints[2][6] = {
      {rgb(1, 0.35, 0.3), rgb(0.35, 1, 0.35), rgb(0.55, 0.35, 0.9), rgb(1, 0.95, 0.45), rgb(0.3, 0.85, 1),
       rgb(1, 0.4, 0.9)},
      {rgb(1, 0.6, 0.2), rgb(0.2, 0.9, 0.8), rgb(0.45, 0.5, 0.75), rgb(1, 0.7, 0.85), rgb(0.6, 0.4, 1),
       rgb(0.7, 1, 0.25)},
  };
  // Indexes the table directly: set must be 0 or 1 and face 0 to 5.
  const Rgb tint = tints[set][face];
  Picture p(256, 256);
  const bool up = face == 3, down = face == 2;
  p.shade([&](double u, double v) {
    if (up) return mix(grey(1), tint * 0.5, clamp01(std::hypot(u - 0.5, v - 0.5) * 1.6)) * 0.95;
    if (down) {
      bool check = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0;
      return tint * (check ? 0.45 : 0.15);
    }
    if (v < 0.55) return mix(tint * 0.45, mix(tint, grey(1), 0.5), v / 0.55);
    bool line = std::fmod((v - 0.55) * 30, 1.0) < 0.12 || std::fmod(u * 12, 1.0) < 0.05;
    return tint * (line ? 0.45 : 0.25);
  });
  // set * 6 + face gives each of the twelve faces its own number from 0 to 11, and so its own
  // balls.
  Random random(seedOf("environment") + static_cast<uint64_t>(set * 6 + face));
  const int balls = up || down ? 2 : 3;
  for (int b = 0; b < balls; ++b) {
    // With centres 40 or more pixels from the border and radii below 30, no ball is cut where two
    // faces meet.
    double cx = random.range(40, 216), cy = up || down ? random.range(40, 216) : random.range(60, 150);
    double radius = random.range(14, 30);
    Rgb colour = hue(random.uniform());
    // The black disc comes first for its smooth outline. The shading after it stops just short of
    // the full radius, so the blended dark rim remains.
    p.cover(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [&](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, grey(0));
    p.transform([&](const Rgb& old, double u, double v) {
      double nx = (u * 256 - cx) / radius, ny = (cy - v * 256) / radius, r2 = nx * nx + ny * ny;
      if (r2 >= 0.98) return old;
      double nz = std::sqrt(1 - r2);
      double light = clamp01(-0.4 * nx + 0.5 * ny + 0.75 * nz);
      return colour * (0.25 + 0.75 * light) + grey(std::pow(light, 30));
    });
  }
  // Dimmed: the effects that mirror these faces add their glow, and the
  // cube cloud's pulse adds the second set to itself thousands of times.
  const double level = set == 0 ? 0.65 : 0.3;
  p.transform([level](const Rgb& old, double, double) { return old * level; });
  return p;
}

Picture letterRelief(char letter) {
  // The letter at 8 x 8 samples per pixel; inside samples know their
  // distance to the letter's edge, which bevels the relief.
  const int size = 32, fine = 8, n = size * fine;
  const Glyph glyph = blockGlyph(letter);
  // The 5 x 5 glyph takes 25 of the 32 pixels: 40 samples per glyph pixel, with a margin of 28
  // samples on each side.
  const double glyphPixel = 5 * fine, origin = (n - 5 * glyphPixel) / 2;
  std::vector<double> distance(static_cast<size_t>(n) * n, 0);
  auto inside = [&](int x, int y) {
    // Floor before the cast matters left of and above the letter: -0.3 has to become -1 and fail
    // the range test, where plain truncation would give 0 and widen the letter.
    int gx = static_cast<int>(std::floor((x + 0.5 - origin) / glyphPixel));
    int gy = static_cast<int>(std::floor((y + 0.5 - origin) / glyphPixel));
    return gx >= 0 && gx < 5 && gy >= 0 && gy < 5 && glyph.ink(gx, gy);
  };
  const double big = 1e9;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) distance[static_cast<size_t>(y) * n + x] = inside(x, y) ? big : 0;
  }
  // Two-pass chamfer distance (steps 1 and sqrt 2).
  auto at = [&](int x, int y) -> double& { return distance[static_cast<size_t>(y) * n + x]; };
  // The first pass carries distances down and to the right, the second up and to the left. Each
  // reads neighbours it has already updated, so the loop directions have to match the neighbours
  // used.
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (x > 0) at(x, y) = std::min(at(x, y), at(x - 1, y) + 1);
      if (y > 0) at(x, y) = std::min(at(x, y), at(x, y - 1) + 1);
      if (x > 0 && y > 0) at(x, y) = std::min(at(x, y), at(x - 1, y - 1) + 1.4142);
      if (x + 1 < n && y > 0) at(x, y) = std::min(at(x, y), at(x + 1, y - 1) + 1.4142);
    }
  }
  for (int y = n - 1; y >= 0; --y) {
    for (int x = n - 1; x >= 0; --x) {
      if (x + 1 < n) at(x, y) = std::min(at(x, y), at(x + 1, y) + 1);
      if (y + 1 < n) at(x, y) = std::min(at(x, y), at(x, y + 1) + 1);
      if (x + 1 < n && y + 1 < n) at(x, y) = std::min(at(x, y), at(x + 1, y + 1) + 1.4142);
      if (x > 0 && y + 1 < n) at(x, y) = std::min(at(x, y), at(x - 1, y + 1) + 1.4142);
    }
  }
  Picture p(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum = 0;
      for (int sy = 0; sy < fine; ++sy) {
        for (int sx = 0; sx < fine; ++sx) {
          double d = at(x * fine + sx, y * fine + sy);
          // Rises from 0.45 at the letter's edge to 1 at 17.6 samples, or 2.2 pixels, in. A stroke
          // is 40 samples wide, so its middle reaches full height. Averaging the 64 samples also
          // smooths the outline.
          sum += d > 0 ? 0.45 + 0.55 * smoothstep(0, 2.2 * fine, d) : 0;
        }
      }
      p.at(x, y) = grey(sum / (fine * fine));
    }
  }
  return p;
}

Picture letterColours(int index) {
  Picture p(32, 32);
  // The 9.0 forces floating-point division; with integers all indices below 9 would get the same
  // hue.
  const Rgb base = hue(index / 9.0 + 0.55);
  // Dark: the logo scene lights its letters three times over.
  p.shade([&](double u, double v) { return mix(base * 0.4 + grey(0.08), base * 0.1, v) + grey(0.06 * (1 - u)); });
  return p;
}

Picture titlePicture(const std::string& top, const std::string& middle, const std::string& bottom, const Rgb& tint,
                     bool stars) {
  Picture p(256, 256);
  p.shade([&](double u, double v) {
    double glow = std::exp(-std::pow((v - 0.5) / 0.18, 2)) * 0.35 * (1 - std::fabs(u - 0.5));
    return tint * (stars ? glow : 0.08 + glow);
  });
  if (stars) {
    // The stars depend on the top and middle lines only, so changing the bottom line leaves them
    // in place.
    Random random(seedOf(top + middle));
    for (int s = 0; s < 60; ++s) {
      double x = random.range(0, 256), y = random.range(0, 256);
      p.addGlow(x, y, random.range(1.5, 3.5), grey(random.range(0.4, 0.9)), [](double d) { return 1 - d; });
    }
  }
  // Each line as large as its size allows, at most `largest` a glyph pixel.
  auto fit = [](const std::string& line, double largest) {
    // A line of n characters is 6n - 1 glyph pixels wide, and 236 leaves 10 pixels on each side.
    // Ten characters give 236 / 59 = 4. From 40 characters on the result is 0 and the line has no
    // size.
    return std::min(largest, std::floor(236.0 / (6 * static_cast<double>(line.size()) - 1)));
  };
  const double middlePixel = fit(middle, 7);
  drawText(p, top, 128, 62, fit(top, 4), mix(tint, grey(1), 0.6), true);
  // The row is five glyph pixels high, so 2.5 of them above 128 centres it.
  drawText(p, middle, 128, 128 - 2.5 * middlePixel, middlePixel, grey(1), true);
  if (!bottom.empty()) drawText(p, bottom, 128, 178, fit(bottom, 3), mix(tint, grey(1), 0.4), true);
  return p;
}

Picture landscapePhoto(uint64_t seed) {
  // An evening over a lake: sky and sun, three ranges of hills fading into
  // the haze, a dark shore of trees, and the lake mirroring it all with
  // ripples and the sun's glitter.
  const double horizon = 0.62;
  // Returns the v of a hill crest. Each nearer layer lies 0.08 lower on average terms and uses a
  // shorter noise period in u, hence finer detail.
  auto ridge = [seed](double u, int layer) {
    return 0.3 + 0.08 * layer +
           0.13 * periodicNoise(u, 0.37 * layer, 3 + 2 * layer, 5, seed + static_cast<uint64_t>(layer));
  };
  auto trees = [seed, horizon](double u) { return horizon - 0.035 - 0.03 * periodicNoise(u, 0.9, 40, 2, seed + 9); };
  auto above = [&](double u, double v) {
    Rgb sky = mix(rgb(0.22, 0.4, 0.78), rgb(1, 0.72, 0.42), std::pow(clamp01(v / horizon), 1.6));
    double sun = std::hypot((u - 0.68) * 1.2, v - 0.4);
    sky = sky + rgb(1, 0.85, 0.55) * (std::exp(-sun / 0.035) * 0.9 + std::exp(-sun / 0.18) * 0.25);
    // Painted from the farthest range to the nearest, each over the result so far. Haze drops from
    // 0.75 to 0.45 to 0.15, which makes the near hills darker and greener.
    for (int layer = 0; layer < 3; ++layer) {
      const double top = ridge(u, layer);
      if (v <= top) continue;
      const double haze = 0.75 - 0.3 * layer;
      const double shade = 0.85 + 0.3 * periodicNoise(u * 2, v * 2, 16, 3, seed + 20 + static_cast<uint64_t>(layer));
      Rgb land = mix(rgb(0.18, 0.28, 0.2), rgb(0.58, 0.55, 0.68), haze) * shade;
      // Just under the crest a little of what lies behind shows through, fading within a few
      // hundredths of v, so the ridges have soft edges.
      sky = mix(land, sky, 0.25 * haze * std::exp(-(v - top) / 0.02));
    }
    if (v > trees(u)) sky = rgb(0.06, 0.14, 0.08) * (0.8 + 0.4 * periodicNoise(u, v, 64, 2, seed + 30));
    return sky;
  };
  Picture p(256, 256);
  p.shade([&](double u, double v) {
    if (v < horizon) return above(u, v);
    // The lake: the picture above the horizon mirrored, rippled, darker,
    // with a streak of glitter under the sun.
    const double depth = (v - horizon) / (1 - horizon);
    const double ripple = (periodicNoise(u * 0.5, v * 6, 32, 3, seed + 40) - 0.5) * 0.02 * (0.3 + depth);
    // Reflects v about the horizon, slightly above it. The bottom of the picture reads v = 0.236,
    // so the sky higher than that does not appear in the lake.
    const double mirrored = std::max(0.0, 2 * horizon - v - 0.004);
    Rgb water = above(u + ripple, mirrored) * (0.62 - 0.2 * depth) + rgb(0.02, 0.05, 0.09);
    // The streak shares the sun's u of 0.68 and widens from 0.02 at the horizon to 0.1 at the
    // bottom; the noise breaks it into sparkles.
    const double glitter = std::exp(-std::pow((u - 0.68) / (0.02 + 0.08 * depth), 2)) *
                           smoothstep(0.6, 0.9, periodicNoise(u * 4, v * 16, 64, 2, seed + 50));
    return water + rgb(1, 0.8, 0.5) * glitter * 0.6;
  });
  return p;
}

Picture ovalMask() {
  Picture p(256, 256);
  p.shade([](double u, double v) {
    // The oval is white up to 0.8 of its radii and black from 1 on. Both radii are below 0.5, so
    // the mask is black all round the border.
    double r = std::hypot((u - 0.5) / 0.46, (v - 0.5) / 0.4);
    return grey(1 - smoothstep(0.8, 1, r));
  });
  return p;
}

Picture hexagonNormalMap() {
  const int size = 512;
  const double cell = 32;  // hexagon circumradius in pixels
  auto height = [&](double x, double y) {
    // Nearest centre of a pointy-top hexagon grid, then the distance to the
    // hexagon's edge; the plateau is raised with a bevel.
    const double w = std::sqrt(3.0) * cell, h = 1.5 * cell;
    double best = 1e9, bx = 0, by = 0;
    int row = static_cast<int>(std::floor(y / h));
    for (int r = row - 1; r <= row + 1; ++r) {
      // Odd rows are shifted by half a cell. The test is != 0 because r % 2 is -1 for negative odd
      // rows, which occur along the top of the picture.
      double offset = (r % 2 != 0) ? w / 2 : 0;
      int column = static_cast<int>(std::floor((x - offset) / w));
      for (int c = column - 1; c <= column + 1; ++c) {
        double cx = c * w + offset, cy = r * h;
        double d = std::hypot(x - cx, y - cy);
        if (d < best) {
          best = d;
          bx = x - cx;
          by = y - cy;
        }
      }
    }
    double edge = 0;
    for (int k = 0; k < 6; ++k) {
      double a = kPi / 6 + k * kPi / 3;
      edge = std::max(edge, bx * std::cos(a) + by * std::sin(a));
    }
    double inner = w / 2 - edge;  // distance to the edge
    return smoothstep(1, 9, inner);
  };
  Picture p(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Differences across two pixels give the slope. height is a function of position and not a
      // stored picture, so x - 1 and y - 1 need no special case at the border.
      double dx = height(x + 1, y) - height(x - 1, y), dy = height(x, y + 1) - height(x, y - 1);
      // Picture y runs down, the normal's y up. The photo layer's grid faces
      // the camera (-z) and its light comes from the camera's side (z -1), so
      // the relief's normals point out of the screen towards the viewer.
      double nx = -dx * 2, ny = dy * 2, nz = -1;
      double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Stores each component from -1 to 1 as 0 to 1. A flat spot has the normal (0, 0, -1) and
      // becomes (0.5, 0.5, 0).
      p.at(x, y) = rgb(nx / length * 0.5 + 0.5, ny / length * 0.5 + 0.5, nz / length * 0.5 + 0.5);
    }
  }
  return p;
}

Picture revealMask(uint64_t seed) {
  Picture p(128, 128);
  p.shade([seed](double u, double v) {
    // The radial part reaches 0 at two thirds of the picture width from the middle, so the far
    // corners hold noise alone.
    double radial = 1 - clamp01(std::hypot(u - 0.5, v - 0.5) * 1.5);
    return grey(clamp01(0.7 * radial + 0.3 * periodicNoise(u, v, 8, 3, seed)));
  });
  return p;
}

Picture roundedCell() {
  Picture p(32, 32);
  p.shade([](double u, double v) {
    // Distance outside a square of half-width 0.2; measuring it with hypot rounds the corners. The
    // cell fades out by 0.45 from the middle, short of the border.
    double dx = std::max(std::fabs(u - 0.5) - 0.2, 0.0), dy = std::max(std::fabs(v - 0.5) - 0.2, 0.0);
    double d = std::hypot(dx, dy);  // 0 inside the inner square
    return grey(0.95 * (1 - smoothstep(0.1, 0.25, d)) * (1 - 0.15 * v));
  });
  return p;
}

Picture plain(int size, double level) {
  Picture p(size, size);
  p.fill(grey(level));
  return p;
}

Picture haloMask() {
  Picture p(32, 32);
  p.shade([](double u, double v) {
    double edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    // Goes from 0.2 on the border to 0.63 at 0.15 inwards, about 5 pixels, so the rim is dimmer
    // than the inside but not black.
    return grey(0.63 * smoothstep(0, 0.15, edge) + 0.2 * (1 - smoothstep(0, 0.15, edge)));
  });
  return p;
}
