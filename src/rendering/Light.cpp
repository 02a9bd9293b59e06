/*
 * Holds the light parameters and forwards changes to the Renderer. Each setter stores its value
 * and calls update, which does nothing until setEnabled has obtained an index from the Renderer. A
 * light can therefore be configured fully while off and sent as a whole when switched on, whereas
 * each setter call on a lit one causes its own send.
 */
#include "rendering/Light.h"

#include "rendering/Renderer.h"

namespace {
const Color kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
}

Light::Light(Renderer* owner) : renderer(owner) {}

Light::Light(Renderer* owner, int type) : renderer(owner), lightType(type) {}

// The Renderer is given a raw pointer to this light, so the light must be removed before its
// memory goes; the Renderer has to be alive at that point.
Light::~Light() { Light::setEnabled(false); }

void Light::setEnabled(bool on) {
  // Repeating the current state must not register the light twice or remove an index it does not
  // hold.
  if (on == enabled) return;
  if (on) {
    enabled = true;
    lightIndex = renderer->addLight(this);
  } else {
    // The index is needed for the removal, so it is reset to -1 only afterwards.
    renderer->removeLight(lightIndex);
    lightIndex = -1;
    enabled = false;
  }
}

void Light::update() {
  if (enabled) renderer->setLight(lightIndex, this);
}

AmbientLight::AmbientLight(Renderer* owner, const Color& color) : Light(owner, kAmbient) {
  // The light is still off during construction, so these setters only store their values.
  setColor(color);
  setIntensity(1.0f);
}

void AmbientLight::setColor(const Color& c) {
  colour = c;
  update();
}

void AmbientLight::setIntensity(float i) {
  intensity = i;
  update();
}

DirectionalLight::DirectionalLight(Renderer* owner) : Light(owner, kDirectional) {
  setColor(kOpaqueBlack);
  setSpecularColor(kOpaqueBlack);
  setDirection(Vector(1.0f, 0.0f, 0.0f));
  setIntensity(1.0f);
}

void DirectionalLight::setColor(const Color& c) {
  colour = c;
  update();
}

void DirectionalLight::setSpecularColor(const Color& c) {
  specularColor = c;
  update();
}

void DirectionalLight::setDirection(const Vector& d) {
  direction = d;
  update();
}

void DirectionalLight::setIntensity(float i) {
  intensity = i;
  update();
}

PointLight::PointLight(Renderer* owner) : PointLight(owner, kPoint) {}

PointLight::PointLight(Renderer* owner, int type) : Light(owner, type) {
  setColor(kOpaqueBlack);
  setSpecularColor(kOpaqueBlack);
  setPosition(Vector(0.0f, 0.0f, 0.0f));
  setIntensity(1.0f);
  setAttenuation(0.0f, 0.0f, 0.0f);
}

void PointLight::setColor(const Color& c) {
  colour = c;
  update();
}

void PointLight::setSpecularColor(const Color& c) {
  specularColor = c;
  update();
}

void PointLight::setPosition(const Vector& p) {
  position = p;
  update();
}

void PointLight::setIntensity(float i) {
  intensity = i;
  update();
}

// Taking all three factors together means one send, with no half-changed attenuation reaching the
// Renderer.
void PointLight::setAttenuation(float constant, float linear, float quadratic) {
  attenuation0 = constant;
  attenuation1 = linear;
  attenuation2 = quadratic;
  update();
}

void PointLight::getAttenuation(float& constant, float& linear, float& quadratic) const {
  constant = attenuation0;
  linear = attenuation1;
  quadratic = attenuation2;
}

// The PointLight constructor has already set the shared parameters; only the cone's own are left.
SpotLight::SpotLight(Renderer* owner) : PointLight(owner, kSpot) {
  setDirection(Vector(0.0f, 0.0f, 0.0f));
  setInnerAngle(0.0f);
  setOuterAngle(0.0f);
}

void SpotLight::setDirection(const Vector& d) {
  direction = d;
  update();
}

void SpotLight::setInnerAngle(float radians) {
  innerAngle = radians;
  update();
}

void SpotLight::setOuterAngle(float radians) {
  outerAngle = radians;
  update();
}
