#pragma once
// PlasmaLayersEffect: the demo's fifth overlay layer (its controller:
// MidiAssignments::kPlasmaController). It darkens the frame in the shape of a
// plasma: a 512 x 512 texture whose alpha is a sum of nested sines growing
// towards the edges, drawn as five full-screen quads of rising size (1 to 1.8
// times the screen) that sway a little about x and y, each multiplying the
// frame by 0.55 wherever it passes an alpha test. Below a smoothed level of
// 0.5 the faint parts pass (more as the level rises); from 0.5 all but the
// faintest, fewer as the level rises to 1.
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class PlasmaLayersEffect : public DemoLayer {
 public:
  explicit PlasmaLayersEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;

  // The plasma value at (x, y), 0 to 65535.
  static int sampleAt(int x, int y);
  struct AlphaTest {
    int function;
    int reference;
  };
  static AlphaTest alphaTestAt(float smoothedLevel);
  int getSample(int x, int y) const { return samples[y * width + x]; }
  double getTime() const { return time; }

  static constexpr int kSize = 512;
  static constexpr int kCopies = 5;

 private:
  RefPtr<Mesh> quad;
  RefPtr<Texture> texture;
  double time = 0.0;
  int width = kSize;
  int height = kSize;
  Array<int> samples;
};
