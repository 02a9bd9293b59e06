/*
 * Combines what the directional and point lights have, a direction and a location with
 * radius-based fall-off, and adds two cone angles. The value setters store and then push the
 * complete state, so changing several fields pushes once per call.
 */
#pragma once
// OneSpotLight: a spot light of a scene.
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Light.h"
#include "scene/OneLight.h"

class PositionInterPolator;
class RotationInterPolator;

class OneSpotLight : public OneLight {
 public:
  OneSpotLight(const String& lightName, Renderer* owner);

  void serialize(wFile& file) override;
  void import(wFile& file) override;
  void setAgain() override;

  void setIntensity(float i) { intensity = i; setAgain(); }
  void setColor(const Color& c) { color = c; setAgain(); }
  void setLocation(const Vector& v) { location = v; setAgain(); }
  // With a direction interpolator linked, setAgain replaces this by the interpolator's axis before
  // pushing.
  void setDirection(const Vector& d) { direction = d; setAgain(); }
  void setAttenuation(const Vector& v) { attenuation = v; setAgain(); }
  // Becomes the renderer light's inner angle; the cut-off angle becomes the outer one.
  void setBeamWidth(float radians) { beamWidth = radians; setAgain(); }
  void setCutOffAngle(float radians) { cutOffAngle = radians; setAgain(); }
  void setRadius(float r) { radius = r; setAgain(); }
  float getIntensity() const { return intensity; }
  Color getColor();
  Vector getLocation();
  Vector getDirection();
  Vector getAttenuation() const { return attenuation; }
  float getBeamWidth() const { return beamWidth; }
  float getCutOffAngle() const { return cutOffAngle; }
  float getRadius() const { return radius; }
  void setColorInterPolator(PositionInterPolator* p) { colorInterPolator = p; }
  void setDirectionInterPolator(RotationInterPolator* p) { directionInterPolator = p; }
  void setLocationInterPolator(PositionInterPolator* p) { locationInterPolator = p; }
  RefPtr<SpotLight>& getLight() { return light; }

 private:
  RefPtr<SpotLight> light;
  float intensity = 1.0f;
  Color color{0, 0, 0, 1};
  Vector location{0, 0, 0};
  Vector direction{0, 0, 0};
  Vector attenuation{0, 0, 0};
  // Both angles start at a quarter of pi, 45 degrees, so the inner and outer cone coincide.
  float beamWidth = 0.7853982f;
  float cutOffAngle = 0.7853982f;
  float radius = 1.0f;
  // Plain pointers that the light never deletes; each must stay valid while linked, as every
  // setAgain reads it.
  PositionInterPolator* colorInterPolator = nullptr;
  RotationInterPolator* directionInterPolator = nullptr;
  PositionInterPolator* locationInterPolator = nullptr;
};
