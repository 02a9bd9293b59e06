#pragma once
// Picture: the generator's canvas. Floating-point RGB, 0 to 1 per
// channel, top row first; the recipes paint into it with the small set of
// operations below and it is written as a baseline JPEG (colour, or one grey
// component for masks, heights and font pages).
//
// Everything random comes from Random, seeded per file, so a picture is the
// same on every run and every machine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb rgb(double r, double g, double b);
Rgb grey(double v);
Rgb operator+(const Rgb& a, const Rgb& b);
Rgb operator*(const Rgb& a, double s);
Rgb operator*(const Rgb& a, const Rgb& b);
Rgb mix(const Rgb& a, const Rgb& b, double t);
// Hue 0 to 1 around the colour circle, full saturation and value.
Rgb hue(double h);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double x);

// A small deterministic generator (64-bit state, splitmix steps).
class Random {
 public:
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t next();
  double uniform();  // [0, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return static_cast<int>(uniform() * n); }

 private:
  uint64_t state;
};

// The seed of a file: a hash of its name, so each picture has its own.
uint64_t seedOf(const std::string& name);

// Smooth value noise on an integer lattice with the given period (tiles
// seamlessly when x and y span whole periods), and its fractal sum.
double valueNoise(double x, double y, int period, uint64_t seed);
double fractalNoise(double x, double y, int period, int octaves, uint64_t seed);

class Picture {
 public:
  Picture(int width, int height);

  int width() const { return w; }
  int height() const { return h; }
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }

  void fill(const Rgb& colour);
  // Every pixel from its centre in picture units: u, v from 0 to 1 across.
  void shade(const std::function<Rgb(double u, double v)>& colourAt);
  // Every pixel replaced by what the function makes of it.
  void transform(const std::function<Rgb(const Rgb& old, double u, double v)>& change);
  // Adds colour x weight(distance from the centre / radius) within the radius.
  void addGlow(double cx, double cy, double radius, const Rgb& colour, const std::function<double(double)>& weight);
  // Anti-aliased shapes painted over (coverage blends towards the colour).
  void disc(double cx, double cy, double radius, const Rgb& colour);
  void ring(double cx, double cy, double radius, double thickness, const Rgb& colour);
  void rect(double x0, double y0, double x1, double y1, const Rgb& colour);
  void line(double x0, double y0, double x1, double y1, double thickness, const Rgb& colour);
  // Coverage of any shape given as an inside test, 4 x 4 samples a pixel,
  // blended over within the bounding box.
  void cover(double x0, double y0, double x1, double y1, const std::function<bool(double x, double y)>& inside,
             const Rgb& colour, double opacity = 1.0);

 private:
  int w, h;
  std::vector<Rgb> pixels;
};

// Baseline JPEG, no chroma subsampling, written whole or not at all. False
// (with a message) when the file cannot be written.
bool writeJpeg(const std::string& path, const Picture& picture, int quality, bool greyOnly);
