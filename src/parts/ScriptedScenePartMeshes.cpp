// The scripted scene's mesh callbacks: what each node of the scene does
// when MeshContainer::render reaches it, and the morphing text of the text
// objects.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/BlendedDrawing.h"
#include "foundation/MathFunctions.h"
#include "parts/ScriptedScenePart.h"
#include "rendering/Renderer.h"
#include "scene/DisplayMaterial.h"

namespace {

constexpr float kInstant = 1e-7f;
// A node not flashing starts a flash with this chance at each of its draws.
constexpr float kFlashChance = 0.01f;
constexpr float kPi = 3.1416f;
// The morph moves a character by this many places over its whole length.
constexpr int kMorphSteps = 50;
// Letters follow each other this far along the node's x axis.
constexpr float kLetterStep = 0.34f;

// A character's place in the morph alphabet, -1 outside it.
int alphabetPlace(char c) {
  static const auto places = [] {
    struct Table {
      signed char place[256];
    } table{};
    std::fill(std::begin(table.place), std::end(table.place), static_cast<signed char>(-1));
    const char* alphabet = ScriptedScenePart::kMorphAlphabet;
    for (int i = 0; alphabet[i] != '\0'; ++i) table.place[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
  }();
  return places.place[static_cast<unsigned char>(c)];
}

}  // namespace

float ScriptedScenePart::getFlash(int node) {
  return node >= 0 && node < flashTable.getCount() ? flashTable[node] : -1.0f;
}

void ScriptedScenePart::morphText(const String& target, const String& previous, float progress, char* shown) {
  const int length = target.length();
  std::memcpy(shown, target.getChars(), static_cast<size_t>(length));
  if (!(progress >= 0.0f && progress <= 1.0f)) return;
  const int steps = static_cast<int>(progress * static_cast<float>(kMorphSteps));
  const int common = std::min(length, previous.length());
  for (int i = 0; i < common; ++i) {
    const int to = alphabetPlace(shown[i]);
    const int from = alphabetPlace(previous.getChars()[i]);
    if (to < 0 || from < 0) continue;
    const int place = from < to ? std::min(from + steps, to) : std::max(from - steps, to);
    shown[i] = kMorphAlphabet[place];
  }
}

void ScriptedScenePart::drawText(Matrix placement, const char* text, int length) {
  Vector step(placement.m[0], placement.m[1], placement.m[2]);
  step.scale(kLetterStep);
  for (int i = 0; i < length; ++i) {
    renderer->setObjectTransform(placement, 0);
    meshFont->renderChar(text[i]);
    placement.setPosition(placement.getPosition() + step);
  }
}

// A "rotes" node is drawn in the pass after the letterbox, every other one
// in the pass before it.
bool ScriptedScenePart::inDrawPass(int node) const {
  return (nodeTags[node] & tagRotes) != 0 ? drawPass == 1 : drawPass == 0;
}

bool ScriptedScenePart::preRender(OneMesh* node, int32_t nodeIndex, void* data) {
  ScriptedScenePart& part = *static_cast<ScriptedScenePart*>(data);
  if (!part.inDrawPass(nodeIndex)) return false;
  Mesh& mesh = *node->getMesh();
  const uint8_t tags = part.nodeTags[nodeIndex];
  if ((tags & tagBillboard) != 0) {
    part.drawFacingCamera(mesh);
    return false;
  }
  if ((tags & tagAlpha) != 0) {
    part.drawBlended(mesh);
    return false;
  }
  if (part.meshFade[nodeIndex] != -1) mesh.setDrawCallback(fadeDraw, nodeIndex, data);
  return true;
}

void ScriptedScenePart::drawBlended(Mesh& mesh) {
  BlendedDrawing blended(renderer, BlendedDrawing::transparent);
  mesh.renderMeshDisplay();
}

// The node keeps its place in front of the camera but always shows the
// camera its +x side, at its own scale.
void ScriptedScenePart::drawFacingCamera(Mesh& mesh) {
  const Matrix camera = renderer->getCameraMatrix();
  const Matrix world = renderer->getObjectTransform(0);
  const Matrix global = renderer->getGlobalTransform();
  Matrix toCamera = camera;
  toCamera.invert();
  Matrix placed = world * toCamera;
  Matrix turn;
  turn.setRotationY(1.5708f);
  turn.scale(std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]));
  placed.copyRotation(turn);
  renderer->setGlobalTransform(Matrix());
  renderer->setCameraMatrix(Matrix());
  renderer->setObjectTransform(placed, 0);
  drawBlended(mesh);
  renderer->setGlobalTransform(global);
  renderer->setCameraMatrix(camera);
}

// The fading colour as the mesh's ambient and diffuse colour, each channel
// at most 1.
bool ScriptedScenePart::fadeDraw(Mesh*, DisplayMaterial* material, int32_t nodeIndex, void* data) {
  ScriptedScenePart& part = *static_cast<ScriptedScenePart*>(data);
  const int q = part.meshFade[nodeIndex];
  if (q == -1) return true;
  MeshLightFade& fade = part.fades[q];
  float p = 1.0f;
  if (fade.active) {
    p = fade.duration > kInstant ? (static_cast<float>(part.time) - fade.start) / fade.duration : 1.0f;
    if (p >= 0.9999999f) {
      p = 1.0f;
      fade.from = fade.to;
    }
  }
  const Color c(std::min(fade.from.x + (fade.to.x - fade.from.x) * p, 1.0f),
                std::min(fade.from.y + (fade.to.y - fade.from.y) * p, 1.0f),
                std::min(fade.from.z + (fade.to.z - fade.from.z) * p, 1.0f), 1.0f);
  material->diffuse.copyFrom(c);
  material->ambient.copyFrom(c);
  return true;
}

bool ScriptedScenePart::postRender(OneMesh* node, int32_t nodeIndex, void* data) {
  ScriptedScenePart& part = *static_cast<ScriptedScenePart*>(data);
  if (!part.inDrawPass(nodeIndex)) return true;
  if ((part.nodeTags[nodeIndex] & (tagBillboard | tagAlpha)) != 0) return true;
  const int q = part.meshFade[nodeIndex];
  if (q != -1 && part.fades[q].active) return true;
  part.flash(*node, nodeIndex);
  return true;
}

// A flash is a one-second wireframe drawn over the mesh, its ambient grey
// rising from the normal level to 1 and back along half a sine wave. It
// advances at every draw of the node, so a frame with a glow pass runs it
// twice as fast.
void ScriptedScenePart::flash(OneMesh& node, int nodeIndex) {
  float& flashTime = flashTable[nodeIndex];
  if (flashTime < 0.0f) {
    if (randomFloat() < kFlashChance) flashTime = 0.0f;
    return;
  }
  flashTime += static_cast<float>(lastFrameTime);
  const float level = fastSin(flashTime * kPi) * (1.0f - ambientLevel) + ambientLevel;
  renderer->setRenderState(RenderStateId::fillMode, RenderStateValue::fillWireframe);
  ambientLight->setColor(Color(level, level, level, 1.0f));
  node.getMesh()->renderMeshDisplay();
  if (flashTime > 1.0f) flashTime = -1.0f;
  ambientLight->setColor(Color(ambientLevel, ambientLevel, ambientLevel, 1.0f));
  renderer->setRenderState(RenderStateId::fillMode, RenderStateValue::fillSolid);
}

bool ScriptedScenePart::textPreRender(OneMesh*, int32_t textObject, void* data) {
  static_cast<ScriptedScenePart*>(data)->drawTextObject(textObject);
  return false;
}

// The object's current line in the text light, in place of the node's own
// mesh, morphing in from the line before; the next line takes over once its
// start has come (one line per draw at most). An object without lines shows
// nothing.
void ScriptedScenePart::drawTextObject(int textObject) {
  static const String kNoText;
  TextObject& text = *textObjects->getObject(textObject);
  if (text.getLineCount() == 0) return;
  const float now = static_cast<float>(time);
  const int k = text.currentLine;
  const TextObjectLine& line = *text.getLine(k);
  const String& previous = k > 0 ? text.getLine(k - 1)->text : kNoText;
  const float progress = line.duration != 0.0f ? (now - line.start) / line.duration : -1.0f;
  morphText(line.text, previous, progress, shownText.data());
  lights[0]->setEnabled(true);
  drawText(renderer->getObjectTransform(0), shownText.data(), line.text.length());
  lights[0]->setEnabled(false);
  if (k < text.getLineCount() - 1 && now >= text.getLine(k + 1)->start) text.currentLine = k + 1;
}
