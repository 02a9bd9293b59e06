#pragma once
// ScanlineJitterEffect: the demo's sixth overlay layer (its controller:
// MidiAssignments::kScanlineJitterController). The whole part is drawn again
// into a tiny 64 x 64 target, and that picture is added over the frame on a
// strip grid of 64 rows whose texture coordinates are pushed sideways by a
// fresh random amount at every vertex in every frame: a low-resolution,
// horizontally torn ghost of the frame whose brightness is the smoothed
// level.
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "rendering/RenderTarget.h"
#include "scene/Mesh.h"

class ScanlineJitterEffect : public DemoLayer {
 public:
  explicit ScanlineJitterEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  void update(double) override {}
  void render(Renderable* requester, int passFlags) override;

  Mesh* getMesh() { return mesh.get(); }
  RenderTarget* getTarget() { return target.get(); }

  static constexpr int kTargetSize = 64;
  // The largest sideways push, in texture widths.
  static constexpr float kMostJitter = 20.0f / 256.0f;

 private:
  void tear();

  RefPtr<Mesh> mesh;
  RefPtr<RenderTarget> target;
  float depth = 50.0f;
  int columns = 2;
  int rows = 64;
  float halfWidth = 0.5f;
  float halfHeight = 0.5f;
  float uvScale = 1.0f;
};
