/*
 * Stores a point light's fields and passes changes on at once: the value setters end in setAgain,
 * which pushes the whole state, not just the changed field. Linking an interpolator pushes nothing
 * by itself.
 */
#pragma once
// OnePointLight: a point light of a scene; its fall-off follows its radius.
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Light.h"
#include "scene/OneLight.h"

class PositionInterPolator;

class OnePointLight : public OneLight {
 public:
  OnePointLight(const String& lightName, Renderer* owner);

  void serialize(wFile& file) override;
  void import(wFile& file) override;
  void setAgain() override;

  // A linked location interpolator overwrites this value within the same call.
  void setLocation(const Vector& v) { location = v; setAgain(); }
  void setAttenuation(const Vector& v) { attenuation = v; setAgain(); }
  void setIntensity(float i) { intensity = i; setAgain(); }
  void setColor(const Color& c) { color = c; setAgain(); }
  void setRadius(float r) { radius = r; setAgain(); }
  Vector getLocation();
  Vector getAttenuation() const { return attenuation; }
  float getIntensity() const { return intensity; }
  Color getColor();
  float getRadius() const { return radius; }
  void setLocationInterPolator(PositionInterPolator* p) { locationInterPolator = p; }
  void setColorInterPolator(PositionInterPolator* p) { colorInterPolator = p; }
  RefPtr<PointLight>& getLight() { return light; }

 private:
  RefPtr<PointLight> light;
  Vector location{0, 0, 0};
  // Constant, linear and quadratic terms in x, y and z, the last two relative to the radius.
  Vector attenuation{0, 0, 0};
  float intensity = 1.0f;
  Color color{0, 0, 0, 1};
  // At 1 the attenuation terms pass on unchanged.
  float radius = 1.0f;
  PositionInterPolator* locationInterPolator = nullptr;
  PositionInterPolator* colorInterPolator = nullptr;
};
