#pragma once
// Effect12: a named scene object as a kaleidoscope. A mirror frame holds
// three perpendicular mirror planes through its origin; inside it the
// object moves in the positive octant. The object is drawn eight times,
// once per octant, each copy reflected into its octant by negating one, two
// or all three frame axes and cut back to it by clip planes 1, 2 and 3
// (widened by 0.03 frame units so that neighbours leave no gap). Frame and
// object both turn over time; the object is chrome-mapped with a cube of
// six copies of the picture "TRONIC". The object named "colorama" is drawn
// lit and three times larger.
//
// Drawn in passes 1, 4, 8 and 16 exactly. Clip plane 0 is left alone, so
// the effect can stand on the mirror floor. An object that failed to load
// (an empty scene) draws nothing, and the write gates it closes while
// drawing (lighting, cull mode, texture binding) are left as it found them.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/CubeTexture.h"
#include "scene/MeshContainer.h"

class Effect12 : public Effect {
 public:
  explicit Effect12(Renderer* renderer);

  void init(const String& objectName);
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  static bool drawsInPass(int passFlags) {
    return drawsInMainPasses(passFlags) || passFlags == PassFlag::glow || passFlags == PassFlag::mirrored;
  }
  const Matrix& getMirrorFrame() const { return mirrorFrame; }
  const Matrix& getObjectPlacement() const { return objectPlacement; }
  bool isLit() const { return objectName == "colorama"; }
  CubeTexture* getEnvironment() { return environment.get(); }

 private:
  void drawCopy(int copy, int passFlags, bool mirroredAtEntry);
  void setOctantPlanes(int copy, int passFlags, const Matrix& frameToWorld);

  RefPtr<CubeTexture> environment;
  RefPtr<MeshContainer> object;
  Matrix mirrorFrame;
  Matrix objectPlacement;
  String objectName;
};
