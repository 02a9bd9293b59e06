#pragma once
// The mouse navigation of the viewer parts (the object viewer, the particle
// viewer, the effect test part): moving the mouse with no button held
// orbits the camera around the scene, dragging with the left button zooms
// (the camera's distance as a multiple of the scene's bounding radius),
// dragging with the right button turns the object. Each drag goes on from
// where the last one stopped. Positions are fractions 0 to 1 of the
// window's client area; the scale settings "mouseScaleX", "mouseScaleY" and
// "mouseScaleZ" turn mouse travel into radians and zoom.
#include "foundation/Matrix.h"
#include "foundation/Vector.h"

class MeshContainer;
class Renderer;

class MouseNavigation {
 public:
  // The zoom never falls below this, so the camera never reaches the centre.
  static constexpr float kSmallestZoom = 1e-7f;

  void mouseMove(float x, float y);
  // The flags are "released": false on press, true on release.
  void mouseLeft(bool released);
  void mouseMiddle(bool released);
  void mouseRight(bool released);

  // Zoom while the left button is held, turn while the right one is held,
  // orbit while neither is.
  void follow(float scaleX, float scaleY, float scaleZ);
  // The camera placement looking at `centre` from radius x zoom away along
  // the orbit.
  Matrix cameraMatrix(const Vector& centre, float radius) const;
  // The object's turn: about y by the first angle, then about x by the second.
  Matrix objectTurn() const;

  // What the viewers run once a main pass: follow the scale settings (read
  // now) and place the renderer's camera around the scene's bounds.
  void navigate(Renderer* renderer, MeshContainer& scene);

  float getZoom() const { return zoom; }
  float getOrbitX() const { return orbitX; }
  float getOrbitY() const { return orbitY; }
  float getTurnX() const { return turnX; }
  float getTurnY() const { return turnY; }

 private:
  float mouseX = 0.0f;
  float mouseY = 0.0f;
  bool leftDown = false;
  bool middleDown = false;
  bool rightDown = false;
  float orbitX = 0.0f;
  float orbitY = 0.0f;
  float orbitBaseX = 0.0f;
  float orbitBaseY = 0.0f;
  float releaseX = 0.0f;
  float releaseY = 0.0f;
  float zoom = 1.0f;
  float zoomAtPress = 0.0f;
  float leftPressX = 0.0f;
  float leftPressY = 0.0f;
  float turnX = 0.0f;
  float turnY = 0.0f;
  float turnBaseX = 0.0f;
  float turnBaseY = 0.0f;
  float rightPressX = 0.0f;
  float rightPressY = 0.0f;
};
