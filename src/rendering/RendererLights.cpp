// The renderer's side of the lights and the device material. Lights are
// kept by device light index; a null entry is a free index.
#include <cstring>

#include "rendering/Light.h"
#include "rendering/Renderer.h"

namespace {
// The square root of the largest float, minus 23, as a float: the float just
// below 2 to the power 64.
constexpr uint32_t kUnlimitedRangeBits = 0x5F7FFFFFu;

D3DCOLORVALUE toColorValue(const Color& c) { return D3DCOLORVALUE{c.r, c.g, c.b, c.a}; }
// Intensity scales red, green and blue only; alpha goes through as it is.
D3DCOLORVALUE scaled(const Color& c, float factor) {
  return D3DCOLORVALUE{c.r * factor, c.g * factor, c.b * factor, c.a};
}
D3DVECTOR toVector(const Vector& v) { return D3DVECTOR{v.x, v.y, v.z}; }

float unlimitedRange() {
  float range;
  std::memcpy(&range, &kUnlimitedRangeBits, sizeof range);
  return range;
}

// Fills what point and spot lights share. Phi gets a fixed 1 here, so a spot has to set its own
// angles after this call or its outer angle is lost.
void fillPointPart(D3DLIGHT8& light, const PointLight& point) {
  light.Diffuse = scaled(point.getColor(), point.getIntensity());
  light.Specular = toColorValue(point.getSpecularColor());
  light.Position = toVector(point.getPosition());
  point.getAttenuation(light.Attenuation0, light.Attenuation1, light.Attenuation2);
  light.Phi = 1.0f;
}

// Starts from an all-zero description, so a field that a light type doesn't set stays 0. An
// ambient light would leave with no device type; setLight returns before it gets here with one.
D3DLIGHT8 describeLight(Light* light) {
  D3DLIGHT8 d{};
  switch (light->getLightType()) {
    case Light::kDirectional: {
      auto* directional = static_cast<DirectionalLight*>(light);
      d.Type = D3DLIGHT_DIRECTIONAL;
      d.Diffuse = scaled(directional->getColor(), directional->getIntensity());
      d.Specular = toColorValue(directional->getSpecularColor());
      d.Direction = toVector(directional->getDirection());
      d.Phi = 1.0f;
      break;
    }
    case Light::kPoint:
      d.Type = D3DLIGHT_POINT;
      fillPointPart(d, *static_cast<PointLight*>(light));
      break;
    case Light::kSpot: {
      auto* spot = static_cast<SpotLight*>(light);
      d.Type = D3DLIGHT_SPOT;
      fillPointPart(d, *spot);
      d.Direction = toVector(spot->getDirection());
      d.Theta = spot->getInnerAngle();
      d.Phi = spot->getOuterAngle();
      break;
    }
    default: break;
  }
  d.Range = unlimitedRange();
  d.Falloff = 1.0f;
  return d;
}
}  // namespace

// Takes the lowest free index, so indices already handed out stay valid. With entries A, null, B
// the new light gets 1; with A, B it gets 2, one past the end, and lights.set has to accept that.
int Renderer::addLight(Light* light) {
  int index = lights.getCount();
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i] == nullptr) {
      index = i;
      break;
    }
  }
  setLight(index, light);
  return index;
}

// The type is read before the entry is cleared, since it decides where the light is switched off.
// Ambient light goes through the cached render state and waits for the next application; the
// others are disabled on the device at once.
void Renderer::removeLight(int index) {
  if (index < 0 || index >= lights.getCount() || lights[index] == nullptr) return;
  if (lights[index]->getLightType() == Light::kAmbient) {
    setRenderState(RenderStateId::ambient, 0);
  } else {
    device->LightEnable(static_cast<DWORD>(index), FALSE);
  }
  lights[index] = nullptr;
}

// The light must not be null, as its type is read right away. Ambient light takes an index in the
// list but no device light: its colour becomes the ambient render state.
void Renderer::setLight(int index, Light* light) {
  lights.set(index, light);
  if (light->getLightType() == Light::kAmbient) {
    setRenderState(RenderStateId::ambient, static_cast<int>(static_cast<AmbientLight*>(light)->getColor().toARGB()));
    return;
  }
  DWORD deviceIndex = static_cast<DWORD>(index);
  device->LightEnable(deviceIndex, FALSE);
  D3DLIGHT8 d = describeLight(light);
  device->SetLight(deviceIndex, &d);
  device->LightEnable(deviceIndex, TRUE);
}

// Changes only the lights' own flags; the entries and their indices stay.
void Renderer::disableLights() {
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i] != nullptr) lights[i]->setEnabled(false);
  }
}

void Renderer::enableLights() {
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i] == nullptr) continue;
    // The flag is set first, so update already finds the light enabled.
    lights[i]->setEnabled(true);
    lights[i]->update();
  }
}

void Renderer::updateLights() {
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i] != nullptr) lights[i]->update();
  }
}

// Keeps a copy in the renderer and sends it at once, without the pending and applied comparison
// the render states have.
void Renderer::setMaterial(const DeviceMaterial& newMaterial) {
  material = newMaterial;
  D3DMATERIAL8 d;
  d.Diffuse = toColorValue(material.diffuse);
  d.Ambient = toColorValue(material.ambient);
  d.Specular = toColorValue(material.specular);
  d.Emissive = toColorValue(material.emissive);
  d.Power = material.power;
  device->SetMaterial(&d);
}
