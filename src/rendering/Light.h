#pragma once
// Renderer-side lights: small objects that push themselves to the device.
// Switching one on registers it with the Renderer under the first free
// device light index; every later change of a parameter sends it again.
// The ambient light drives the ambient render state, not a device light.
#include "foundation/Color.h"
#include "foundation/Object.h"
#include "foundation/Vector.h"

class Renderer;

class Light : public Object {
 public:
  static constexpr int kAmbient = 1;
  static constexpr int kSpot = 2;
  static constexpr int kPoint = 3;
  static constexpr int kDirectional = 4;

  explicit Light(Renderer* owner);
  // Switches the light off, which frees its index.
  ~Light() override;
  Light(const Light&) = delete;
  Light& operator=(const Light&) = delete;

  virtual void setEnabled(bool on);
  // Sends the light again while it is on.
  virtual void update();

  int getLightType() const { return lightType; }
  bool isEnabled() const { return enabled; }
  int getLightIndex() const { return lightIndex; }

 protected:
  Light(Renderer* owner, int type);

  Renderer* renderer;
  bool enabled = false;
  int lightType = 0;
  int lightIndex = -1;
};

class AmbientLight : public Light {
 public:
  AmbientLight(Renderer* owner, const Color& color);

  void setColor(const Color& c);
  void setIntensity(float i);
  Color getColor() const { return colour; }
  float getIntensity() const { return intensity; }

 private:
  Color colour;
  float intensity = 1.0f;
};

class DirectionalLight : public Light {
 public:
  explicit DirectionalLight(Renderer* owner);

  void setColor(const Color& c);
  void setSpecularColor(const Color& c);
  void setDirection(const Vector& d);
  void setIntensity(float i);
  Color getColor() const { return colour; }
  Color getSpecularColor() const { return specularColor; }
  Vector getDirection() const { return direction; }
  float getIntensity() const { return intensity; }

 private:
  Color colour;
  Color specularColor;
  Vector direction;
  float intensity = 1.0f;
};

class PointLight : public Light {
 public:
  explicit PointLight(Renderer* owner);

  void setColor(const Color& c);
  void setSpecularColor(const Color& c);
  void setPosition(const Vector& p);
  void setIntensity(float i);
  void setAttenuation(float constant, float linear, float quadratic);
  Color getColor() const { return colour; }
  Color getSpecularColor() const { return specularColor; }
  Vector getPosition() const { return position; }
  float getIntensity() const { return intensity; }
  void getAttenuation(float& constant, float& linear, float& quadratic) const;

 protected:
  PointLight(Renderer* owner, int type);

  Color colour;
  Color specularColor;
  Vector position;
  float intensity = 1.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
};

class SpotLight : public PointLight {
 public:
  explicit SpotLight(Renderer* owner);

  void setDirection(const Vector& d);
  void setInnerAngle(float radians);
  void setOuterAngle(float radians);
  Vector getDirection() const { return direction; }
  float getInnerAngle() const { return innerAngle; }
  float getOuterAngle() const { return outerAngle; }

 private:
  Vector direction;
  float innerAngle = 0.0f;
  float outerAngle = 0.0f;
};
