/*
 * Carries six floats that anyone may read or change directly; the setters store what they are
 * given without checking sign or order, and set is the two partial setters run in turn.
 */
#pragma once
// Viewport: the target rectangle on screen and its depth range.
#include "foundation/Object.h"

class Viewport : public Object {
 public:
  Viewport() = default;
  Viewport(float vx, float vy, float w, float h, float zMin, float zMax) {
    set(vx, vy, w, h, zMin, zMax);
  }

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void set(float vx, float vy, float w, float h, float zMin, float zMax) {
    setRect(vx, vy, w, h);
    setDepthRange(zMin, zMax);
  }
  void setRect(float vx, float vy, float w, float h) {
    x = vx;
    y = vy;
    width = w;
    height = h;
  }
  void setDepthRange(float zMin, float zMax) {
    minZ = zMin;
    maxZ = zMax;
  }

  float getX() const { return x; }
  float getY() const { return y; }
  float getWidth() const { return width; }
  float getHeight() const { return height; }
  float getMinZ() const { return minZ; }
  float getMaxZ() const { return maxZ; }

  // Until set or import fills it, a default viewport has no area and a depth range from 0 to 0.
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float minZ = 0.0f;
  float maxZ = 0.0f;
};
