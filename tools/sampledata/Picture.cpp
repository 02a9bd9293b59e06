/*
 * Paints pictures in floating-point colour and writes them out as JPEG. Hashing a name gives a
 * seed, and the noise functions derive repeatable values from it that tile at a chosen period.
 * Pictures are filled either through callbacks in coordinates from 0 to 1 or with shapes in pixel
 * coordinates; disc, ring, rect and line only supply a bounding box and an inside test to cover,
 * which does the antialiased blending. Colours may leave the range 0 to 1 while painting and are
 * clamped only when writeJpeg turns them into bytes.
 */
#include "Picture.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "WholeFile.h"

Rgb rgb(double r, double g, double b) { return Rgb{r, g, b}; }
Rgb grey(double v) { return Rgb{v, v, v}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return Rgb{a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(const Rgb& a, double s) { return Rgb{a.r * s, a.g * s, a.b * s}; }
Rgb operator*(const Rgb& a, const Rgb& b) { return Rgb{a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }

// One turn of the colour wheel spans h from 0 to 1, and other values wrap, negative ones too:
// -0.25 becomes 0.75, times 6 is 4.5, so case 4 with f = 0.5 gives (0.5, 0, 1).
Rgb hue(double h) {
  h = (h - std::floor(h)) * 6;
  double f = h - std::floor(h);
  switch (static_cast<int>(h)) {
    case 0:
      return rgb(1, f, 0);
    case 1:
      return rgb(1 - f, 1, 0);
    case 2:
      return rgb(0, 1, f);
    case 3:
      return rgb(0, 1 - f, 1);
    case 4:
      return rgb(f, 0, 1);
    default:
      return rgb(1, 0, 1 - f);
  }
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The edges must differ. With edge0 above edge1 the ramp falls instead of rising.
double smoothstep(double edge0, double edge1, double x) {
  double t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

uint64_t Random::next() {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits, as many as a double holds exactly, scaled by 2^-53: the result can be 0 but
// never 1.
double Random::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// FNV-1a over the bytes. Reading them as unsigned char keeps seeds equal on platforms where char
// is signed.
uint64_t seedOf(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

namespace {

double latticeValue(int x, int y, int period, uint64_t seed) {
  // The second modulo brings negative coordinates into range: with period 64, -1 becomes 63. This
  // wrap is what makes the noise tile.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  Random r(seed ^ (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u << 20));
  return r.uniform();
}

}  // namespace

double valueNoise(double x, double y, int period, uint64_t seed) {
  // floor, not a bare cast, so cells stay continuous below zero: x = -0.25 lies in cell -1 with fx
  // = 0.75.
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  double a = latticeValue(x0, y0, period, seed), b = latticeValue(x0 + 1, y0, period, seed);
  double c = latticeValue(x0, y0 + 1, period, seed), d = latticeValue(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// The period doubles along with the frequency, so each octave still tiles over the caller's
// original period. Dividing by the summed amplitudes (0.9375 for four octaves) keeps the result
// between 0 and 1; octaves must be at least 1.
double fractalNoise(double x, double y, int period, int octaves, uint64_t seed) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * valueNoise(x, y, period, seed + static_cast<uint64_t>(i) * 7919u);
    total += amplitude;
    x *= 2;
    y *= 2;
    period *= 2;
    amplitude *= 0.5;
  }
  return sum / total;
}

Picture::Picture(int width, int height) : w(width), h(height), pixels(static_cast<size_t>(width) * height) {}

void Picture::fill(const Rgb& colour) { std::fill(pixels.begin(), pixels.end(), colour); }

// Samples at pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875.
void Picture::shade(const std::function<Rgb(double, double)>& colourAt) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) at(x, y) = colourAt((x + 0.5) / w, (y + 0.5) / h);
  }
}

void Picture::transform(const std::function<Rgb(const Rgb&, double, double)>& change) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) at(x, y) = change(at(x, y), (x + 0.5) / w, (y + 0.5) / h);
  }
}

// Adds light without clamping, so overlapping glows can exceed 1. The weight function receives the
// distance as a fraction of the radius, from 0 to just under 1.
void Picture::addGlow(double cx, double cy, double radius, const Rgb& colour,
                      const std::function<double(double)>& weight) {
  int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(w - 1, static_cast<int>(cx + radius) + 1);
  int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(h - 1, static_cast<int>(cy + radius) + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (d < 1) at(x, y) = at(x, y) + colour * weight(d);
    }
  }
}

// Tests 16 points per pixel and blends by the share that hit: 8 hits at opacity 0.5 mix in a
// quarter of the colour. The box must enclose the shape, since nothing outside it is tested; parts
// beyond the picture are clipped.
void Picture::cover(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
                    const Rgb& colour, double opacity) {
  int px0 = std::max(0, static_cast<int>(std::floor(x0))), px1 = std::min(w - 1, static_cast<int>(std::ceil(x1)));
  int py0 = std::max(0, static_cast<int>(std::floor(y0))), py1 = std::min(h - 1, static_cast<int>(std::ceil(y1)));
  for (int y = py0; y <= py1; ++y) {
    for (int x = px0; x <= px1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      }
      if (hits > 0) at(x, y) = mix(at(x, y), colour, opacity * hits / 16.0);
    }
  }
}

void Picture::disc(double cx, double cy, double radius, const Rgb& colour) {
  cover(
      cx - radius, cy - radius, cx + radius, cy + radius,
      [&](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, colour);
}

void Picture::ring(double cx, double cy, double radius, double thickness, const Rgb& colour) {
  double outer = radius + thickness / 2;
  cover(
      cx - outer, cy - outer, cx + outer, cy + outer,
      [&](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) <= thickness / 2; }, colour);
}

// Half-open bounds, so rectangles sharing an edge never both claim a sample point.
void Picture::rect(double x0, double y0, double x1, double y1, const Rgb& colour) {
  cover(
      x0, y0, x1, y1, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
}

void Picture::line(double x0, double y0, double x1, double y1, double thickness, const Rgb& colour) {
  double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  double half = thickness / 2;
  cover(
      std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
      [&](double x, double y) {
        // Nearest point on the segment; the clamp gives round ends, and a zero-length line becomes
        // a dot.
        double t = length2 > 0 ? clamp01(((x - x0) * dx + (y - y0) * dy) / length2) : 0;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half;
      },
      colour);
}

namespace {

JSAMPLE toSample(double v) { return static_cast<JSAMPLE>(std::lround(clamp01(v) * 255)); }

}  // namespace

bool writeJpeg(const std::string& path, const Picture& picture, int quality, bool greyOnly) {
  // Encoded in memory, then written as every other file is: libjpeg's own
  // error handler, which ends the process, then meets no failing disk.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // Set before jpeg_create_compress, which already reports errors through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer makes libjpeg allocate and grow its own with malloc, hence the std::free below.
  unsigned char* encoded = nullptr;
  unsigned long encodedBytes = 0;
  jpeg_mem_dest(&info, &encoded, &encodedBytes);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  info.input_components = greyOnly ? 1 : 3;
  info.in_color_space = greyOnly ? JCS_GRAYSCALE : JCS_RGB;
  // Picks its defaults from in_color_space, so that must be set first, and the settings below must
  // follow or they would be overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.optimize_coding = TRUE;
  // Full-resolution chroma: the default for RGB input halves it both ways, which would smear sharp
  // coloured edges.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(picture.width()) * info.input_components);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb& p = picture.at(x, y);
      if (greyOnly) {
        row[x] = toSample((p.r + p.g + p.b) / 3);
      } else {
        row[3 * x] = toSample(p.r);
        row[3 * x + 1] = toSample(p.g);
        row[3 * x + 2] = toSample(p.b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the last bytes and sets encoded and encodedBytes to their final values, so neither may
  // be read earlier. Destroying the compressor leaves that buffer allocated.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const std::string bytes(reinterpret_cast<const char*>(encoded), encodedBytes);
  std::free(encoded);
  return writeWholeFile(path, bytes);
}
