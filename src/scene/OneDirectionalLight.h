/*
 * Pairs the stored fields of a directional light with the renderer light they drive. The value
 * setters store and push at once through setAgain, whereas linking an interpolator pushes nothing:
 * its value arrives with the next setAgain.
 */
#pragma once
// OneDirectionalLight: a directional light of a scene. Its direction can be
// driven by a rotation interpolator, whose axis becomes the direction.
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Light.h"
#include "scene/OneLight.h"

class PositionInterPolator;
class RotationInterPolator;

class OneDirectionalLight : public OneLight {
 public:
  OneDirectionalLight(const String& lightName, Renderer* owner);

  void serialize(wFile& file) override;
  void import(wFile& file) override;
  void setAgain() override;

  void setIntensity(float i) { intensity = i; setAgain(); }
  // With a color interpolator linked, setAgain overwrites this value before it reaches the
  // renderer light.
  void setColor(const Color& c) { color = c; setAgain(); }
  void setDirection(const Vector& d) { direction = d; setAgain(); }
  float getIntensity() const { return intensity; }
  Color getColor();
  Vector getDirection();
  void setColorInterPolator(PositionInterPolator* p) { colorInterPolator = p; }
  void setDirectionInterPolator(RotationInterPolator* p) { directionInterPolator = p; }
  RefPtr<DirectionalLight>& getLight() { return light; }

 private:
  RefPtr<DirectionalLight> light;
  float intensity = 1.0f;
  // Black until a color is set, imported or interpolated.
  Color color{0, 0, 0, 1};
  Vector direction{0, 0, 0};
  PositionInterPolator* colorInterPolator = nullptr;
  RotationInterPolator* directionInterPolator = nullptr;
};
