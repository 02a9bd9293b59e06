#pragma once
// OneLight: a light of a scene, driving one renderer light. The kinds push
// their (animated) state to it in setAgain, transformed by the parent node
// they move with and by the global lightMatrix of the current light pass.
#include "foundation/Matrix.h"
#include "foundation/String.h"

class OneMesh;
class Renderer;
class PositionInterPolator;
class RotationInterPolator;
class Color;

// Set by the scene for the pass over its lights; identity otherwise.
extern Matrix lightMatrix;

class OneLight : public Object {
 public:
  static constexpr int32_t kDirectional = 2;
  static constexpr int32_t kPoint = 3;
  static constexpr int32_t kSpot = 4;

  OneLight() = default;

  // The stored record begins with name, type and the on flag.
  void serialize(wFile& file) override;
  void import(wFile& file) override;
  // Pushes the light's state to its renderer light.
  virtual void setAgain();

  void setName(const String& s) { name = s; }
  String getName() const { return name; }
  void setType(int32_t t) { type = t; }
  int32_t getType() const { return type; }
  void setParent(OneMesh* p) { parent = p; }
  OneMesh* getParent() const { return parent; }
  void setRenderer(Renderer* r) { renderer = r; }
  Renderer* getRenderer() const { return renderer; }
  bool isOn() const { return on; }
  void setOn(bool lightOn) {
    on = lightOn;
    setAgain();
  }

 protected:
  OneLight(const String& lightName, int32_t lightType, Renderer* owner)
      : name(lightName), type(lightType), renderer(owner) {}

  // A point or direction carried along by the parent node and the light pass.
  Vector placePoint(Vector p);
  Vector placeDirection(Vector d);

  // The animated fields: each takes its interpolator's value when linked.
  static void animateColor(PositionInterPolator* interpolator, Color& color);
  static void animateLocation(PositionInterPolator* interpolator, Vector& location);
  static void animateDirection(RotationInterPolator* interpolator, Vector& direction);
  // The attenuation terms expressed per radius.
  static void attenuationPerRadius(const Vector& attenuation, float radius, float& linear, float& quadratic);

  String name;
  int32_t type = 0;
  bool on = false;
  OneMesh* parent = nullptr;
  Renderer* renderer = nullptr;
};
