#pragma once
// Effect7: picture cards flying at the viewer. Every 128 steps of a fixed
// 1/60 s clock (remainder carried) a 200 x 120 card showing "aTeam",
// "tolBrek" or "knight" is launched at (0, 100, 0) heading along -z; on
// every step each card turns a little towards the camera, moves 3 units and
// grows one step older, and after 300 steps it is gone. The cards are added
// onto the frame at half brightness (grey vertex colour), in passes 1, 4, 8
// and 16. A dead card leaves an empty slot that the next launch takes.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class PictureSprite : public Object {
 public:
  Vector position{0, 0, 0};
  // Unit length when launched; steering does not renormalise it.
  Vector direction{0, 0, 0};
  RefPtr<Texture> picture;
  Matrix placement;
  // Steps since the launch.
  int age = 0;
};

class Effect7 : public Effect {
 public:
  explicit Effect7(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  // Puts a new card into the first empty slot (the array grows only when
  // there is none).
  void spawn(const Vector& position, Vector direction, const RefPtr<Texture>& picture);
  // One fixed step of the whole swarm.
  void step();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getSlotCount() const { return sprites.getCount(); }
  // The sprite in slot i, or null for an empty slot.
  PictureSprite* getSprite(int i) { return sprites[i].get(); }
  int getStepCount() const { return stepCount; }

  static constexpr double kStepLength = 1.0 / 60.0;
  static constexpr int kLaunchEvery = 128;
  static constexpr int kLifeSteps = 300;

 private:
  RefPtr<Mesh> mesh;
  CarriedStepClock stepClock;
  float halfWidth = 100.0f;
  float halfHeight = 60.0f;
  float speed = 3.0f;
  float steering = 0.03f;
  Array<RefPtr<PictureSprite>> sprites;
  int stepCount = 0;
  Array<RefPtr<Texture>> pictures;
};
