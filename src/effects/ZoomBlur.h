#pragma once
// ZoomBlur: a full-screen zoom blur driven by four MIDI controllers, read
// from the controller store (their numbers: app/MidiAssignments.h). It copies
// what the current target shows so far into a texture and adds back `layers`
// copies of it, each cropped further towards the zoom centre, moved and
// dimmed, so bright parts streak outwards. The strength controller switches
// it (off at 0), the depth controller sets the zoom, the two centre
// controllers move the centre. It acts in passes with bit 1 set and belongs
// after the scene. No time, no active flag: the owner decides whether to call
// its render.
#include "effects/Effect.h"
#include "foundation/RefPtr.h"
#include "scene/Mesh.h"

class ZoomBlur : public AnimatedRenderable {
 public:
  explicit ZoomBlur(Renderer* renderer);

  void init(int layerCount);

  void render(Renderable* requester, int passFlags) override;
  void update(double) override {}

 private:
  // One quad per layer.
  RefPtr<Mesh> quad;
  Renderer* renderer;
  int layers = 0;
  // Offsets of the first and the last layer's zoom; 0, and nothing changes them.
  float zoomStart = 0.0f;
  float zoomEnd = 0.0f;
  // The zoom centre's shift at full layer index, from the centre controllers.
  float shiftX = 0.0f;
  float shiftY = 0.0f;
};
