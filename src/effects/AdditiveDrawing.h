#pragma once
// Additive drawing, as the glowing effects draw: alpha blending on with
// source and destination ONE (blend operation ADD), depth writes off, and
// deferred mode 0, so the draws go out at once instead of being sorted;
// `end` puts depth writes, blending and deferred mode 1 back. Lighting is
// left to each drawer.
class Renderer;

class AdditiveDrawing {
 public:
  static void begin(Renderer* renderer);
  static void end(Renderer* renderer);
};
