#pragma once
// The frame of a cross-section along a path, as the tubes build their rings:
// placed at `from`, its z axis pointing at `to`, its y axis towards the up
// vector (0, 1, 0). Where the path runs straight up or down, (0, 0, 1)
// serves as the up vector instead, and where `to` lies on `from` the frame
// is unrotated; so the frame is always a rotation and a translation, never
// a matrix of zeros or of NaNs.
class Matrix;
class Vector;

class PathFrame {
 public:
  static Matrix lookingAt(const Vector& from, const Vector& to);
  // Closer than this, two path points are one.
  static constexpr float kSamePoint = 1e-4f;
};
