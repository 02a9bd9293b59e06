/*
 * Hangs simulated cloths on marker nodes of a scene object and flies the whole along a computed
 * path. init pairs the markers and creates one Effect26 for each complete pair. update steps the
 * cloths and sets objectMatrix; render poses the scene and passes the markers' positions to the
 * cloths as anchors. A cloth step therefore uses the anchors set by the latest render.
 */
#include "effects/Effect27.h"

#include <cmath>

#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

Vector Effect27::previousPosition;
bool Effect27::previousSet = false;

void Effect27::init() {
  time = 0.0;
  scene = rmObject.getObject("flag");
  prefix = String("flag").toLower();
  markerNodes.clear();
  for (int i = 0; i < scene->getOneMeshCount(); ++i) {
    RefPtr<OneMesh> node = scene->getOneMesh(i);
    if (node->isSphere() && node->getName().toLower().find(prefix) == 0) markerNodes.add(node);
  }
  cloths.clear();
  clothMarkers.clear();
  const int flags = markerNodes.getCount() / 2;
  for (int i = 0; i < flags; ++i) {
    RefPtr<OneMesh> start = findMarker(prefix, i + 1, 0);
    RefPtr<OneMesh> end = findMarker(prefix, i + 1, 1);
    // A skipped flag adds neither cloth nor markers, which keeps cloth i matched to markers 2i and
    // 2i + 1. If flag 1 is incomplete, flag 2 becomes cloth 0.
    if (start.isNull() || end.isNull()) continue;
    RefPtr<Effect26> cloth(new Effect26(renderer));
    cloths.add(cloth);
    cloth->init("bflag", 5, 40, 6.0f, 25.0f, 0.9f, 5.0f, 0.0f, 0.25f);
    cloth->setActive(true);
    clothMarkers.add(start);
    clothMarkers.add(end);
  }
}

RefPtr<OneMesh> Effect27::findMarker(const String& namePrefix, int flagNumber, int end) const {
  const String wanted = (namePrefix + flagNumber + "Point" + end).toLower();
  for (int i = 0; i < markerNodes.getCount(); ++i) {
    if (markerNodes[i]->getName().toLower() == wanted) return markerNodes[i];
  }
  return RefPtr<OneMesh>();
}

Vector Effect27::flightPosition(double seconds) {
  const float t = static_cast<float>(seconds);
  return Vector(800.0f * std::sin(std::sin(1.31f * t / 5.0f) + 1.11f * t / 5.0f),
                800.0f * std::sin(std::sin(1.71f * t / 5.0f) + 1.31f * t / 5.0f), 700.0f * std::sin(1.71f * t / 2.0f));
}

void Effect27::update(double dt) {
  if (!advance(dt)) return;
  for (int i = 0; i < cloths.getCount(); ++i) cloths[i]->update(dt);
  const Vector position = flightPosition(time);
  // With no earlier position to compare, the current one is taken; the step is then zero and the
  // orientation is kept.
  if (!previousSet) {
    previousPosition = position;
    previousSet = true;
  }
  // The object sits where it was one update ago and faces where it is now;
  // without a step to face along, it keeps its orientation.
  if ((position - previousPosition).length() < kShortestStep) {
    objectMatrix.setPosition(previousPosition);
  } else {
    objectMatrix.setLookAt(previousPosition, position, Vector(0.0f, 1.0f, 0.0f));
  }
  previousPosition = position;
}

void Effect27::render(Renderable* requester, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  // The scene has to be brought to the current time before the loop below reads marker matrices
  // from it.
  scene->update(time);
  scene->render(objectMatrix);
  for (int i = 0; i < cloths.getCount(); ++i) {
    Vector a = clothMarkers[2 * i]->getWorldMatrix().getPosition();
    Vector b = clothMarkers[2 * i + 1]->getWorldMatrix().getPosition();
    // The cloth draws with an identity transform, so its anchors must already include the flight.
    a.transformCoord(objectMatrix);
    b.transformCoord(objectMatrix);
    cloths[i]->setAnchors(a, b);
    cloths[i]->render(requester, passFlags);
  }
}
