#pragma once
// PhotoLayerEffect: the demo's first overlay layer, a full-screen photo with
// its own alpha picture, lit by a circling light through a normal map (a
// dot-product stage), that slides in and out under its controller
// (MidiAssignments::kPhotoController). A grey mask decides, point by point on
// a 20 x 20 grid, how far each part of the photo is shifted sideways in
// texture space: at level 0 nothing is shifted and the photo stands complete;
// at level 1 each point is shifted by its mask value; from level 2 by a whole
// picture width (only the clamped edge shows). As the level falls from 2 to 0
// the photo assembles itself, the mask's dark parts first.
//
// The layer is off exactly at level 2 (its controller at 0). The level is
// smoothed on every render, whatever the pass; the light's time runs only
// while the layer is on.
#include "foundation/Image.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "rendering/NormalMapTexture.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class PhotoLayerEffect : public DemoLayer {
 public:
  explicit PhotoLayerEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  // On while the level is at most the largest float below 2.
  void setLevel(float target);
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;

  Mesh* getMesh() { return mesh.get(); }
  double getTime() const { return time; }
  // The sideways shift of the vertex with mask value m (0 to 255) at the
  // smoothed level.
  static float shiftAt(int maskValue, float smoothedLevel);
  // The light's direction at time t (seconds while on).
  static Vector lightDirection(double t);

  static constexpr int kCells = 20;
  static constexpr int kNormalMapSize = 512;

 private:
  void buildNormalMap();
  void slide();

  RefPtr<Mesh> mesh;
  RefPtr<Texture> photo;
  RefPtr<NormalMapTexture> normalMap;
  float depth = 50.0f;
  int columns = kCells;
  int rows = kCells;
  float halfWidth = 0.5f;
  float halfHeight = 0.5f;
  float uvScale = 1.0f;
  double time = 0.0;
  RefPtr<Image> mask;
};
