#pragma once
// Effect20: distance fog. It draws nothing itself: its render switches the
// renderer's linear vertex fog on, by depth, with its colour and range, so
// everything drawn after it in the same pass fades into the fog colour with
// distance (until the next beginScene resets the fog to off). In the glow
// pass the fog colour is black, so distant glowing things fade out instead
// of lighting up the glow. Owners render it before the geometry it fogs and
// switch the fog off after it with setActive(false) and render: inactive,
// its render turns the fog off (the one effect whose inactive render acts).
// It renders in every pass; a device without vertex fog gets no fog.
#include "effects/Effect.h"
#include "foundation/Color.h"

class Effect20 : public Effect {
 public:
  explicit Effect20(Renderer* renderer);

  // The time back to 0, colour (0.3, 0.5, 0.6, 1), range 2000 to 3000.
  void init();

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  void setFogColor(const Color& color) { fogColor.copyFrom(color); }
  // A start beyond the end is passed on as it is.
  void setFogRange(float start, float end);
  Color getFogColor() const { return fogColor; }
  void getFogRange(float* start, float* end) const;

 private:
  Color fogColor{0.0f, 0.0f, 0.0f, 1.0f};
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
};
