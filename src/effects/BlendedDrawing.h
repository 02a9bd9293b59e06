#pragma once
// Blended drawing, as several effects draw: for the draws in its scope
// lighting is off, alpha blending on with the given factors (additive: ONE
// and ONE), depth writes off, and deferred mode 0 (drawn at once, not depth
// sorted); when it goes, depth writes are on, blending off and deferred mode
// 1 again. The factors are left as set.
//
//   { BlendedDrawing blended(renderer, BlendedDrawing::additive); ... draw ... }
class Renderer;

class BlendedDrawing {
 public:
  struct Factors {
    int source;
    int destination;
  };
  static const Factors additive;     // ONE, ONE
  static const Factors transparent;  // SRCALPHA, INVSRCALPHA

  BlendedDrawing(Renderer* renderer, const Factors& factors);
  ~BlendedDrawing();
  BlendedDrawing(const BlendedDrawing&) = delete;
  BlendedDrawing& operator=(const BlendedDrawing&) = delete;

 private:
  Renderer* renderer;
};
