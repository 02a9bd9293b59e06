/*
 * Plays a timed script of camera cuts, fades and mesh lighting over a loaded scene. create loads
 * the scene and the script and runs the events due at time 0; after that update advances the
 * clocks, samples the running fades and runs the events that have come due, and render draws the
 * result. A fade is kept as a from value, a to value, a start and a duration, which events set and
 * update reads. The script runs on time, the scene's animation on cameraTime, which events can
 * move or scale.
 */
#include "parts/ScriptedScenePart.h"

#include <algorithm>

#include "app/ApplicationGlobals.h"
#include "app/MessagePump.h"
#include "effects/FullScreenDrawing.h"
#include "effects/LoadingScreen.h"
#include "foundation/Diagnostics.h"
#include "foundation/SettingsReader.h"
#include "rendering/Renderer.h"

namespace {

// A fade shorter than this is done at once.
constexpr float kInstant = 1e-7f;
// The text light and the fog before the script says otherwise.
const Vector kTextLightColour(0.0f, 0.5f, 1.0f);
const Vector kFogColour(0.735f, 0.661f, 0.093f);
constexpr float kFogEnd = 6.0f;
// The bars leave a window 0.9 of the screen high.
constexpr float kWindowHeight = 0.9f;

// How far a fade that began at `start` has come at `now`: 0 to 1 (past the
// end, or for an instant fade, 1).
float fadeProgress(float now, float start, float duration) {
  // The test also keeps a zero duration out of the division. A fade begun at 10 with duration 4
  // gives (11 - 10) / 4 = 0.25 at 11.
  const float p = duration > kInstant ? (now - start) / duration : 1.0f;
  // Values a rounding error short of the end become exactly 1, which callers test for to finish a
  // fade.
  return p >= 0.9999999f ? 1.0f : p;
}

// One fade of the part: `from` is taken to `to` once it is complete.
Vector fadeStep(Vector& from, const Vector& to, float now, float start, float duration) {
  const float p = fadeProgress(now, start, duration);
  // Once `from` equals `to` the change is zero, so a finished fade returns its target exactly and
  // goes on returning it at later calls.
  if (p >= 1.0f) from = to;
  Vector change = to - from;
  change.scale(p);
  return from + change;
}

// The start of a fade from the last target towards `target`.
void beginFade(Vector& from, Vector& to, float& start, float& duration, const Vector& target, float length,
               float now) {
  // The old target must be saved before the next line overwrites it; it is the point the new fade
  // starts from.
  from = to;
  to = target;
  duration = length;
  start = now;
  if (length < kInstant) from = to;
}

Color opaque(const Vector& v) { return Color(v.x, v.y, v.z, 1.0f); }

}  // namespace

// The loop counter of render: 0 or 1 while the scene is drawn, 2 after the loop. Being static, it
// can be read by code that scene->render calls without a part at hand.
int ScriptedScenePart::drawPass = 0;
// One entry per mesh node, in node order; hookMeshNodes sets them to -1.
Array<float> ScriptedScenePart::flashTable;
float ScriptedScenePart::ambientLevel = 0.0f;
// The seconds passed to the latest update, stored at its end.
double ScriptedScenePart::lastFrameTime = 0.0;

ScriptedScenePart::ScriptedScenePart(Renderer* partRenderer) : ObjectScenePart(partRenderer) {}

void ScriptedScenePart::create() {
  LoadingScreen::create(renderer);
  createSkyGlowAndScene();
  useFirstFileCamera = runSettings().readBool(SettingKey::useFirstFileCam);
  textObjects = new TextObjects;
  textObjects->read("texte");
  script = new TimingScriptFile;
  script->read("script");
  // Needs the scene and the script, since it runs the events due at 0, and must come before
  // createEffects, which takes the fog's first colour from fogFrom.
  resetScript(0.0);
  createEffects();
  hookMeshNodes();
  createLights();
  font = new Effect13(renderer);
  font->init(true, 0);
  ambientLevel = runSettings().readNumber(SettingKey::objectBright);
  createAmbientLight(ambientLevel);
  meshFont = new MeshFont(renderer);
  meshFont->load("norvikFont");
  createLetterbox();
}

void ScriptedScenePart::createEffects() {
  fog = new Effect20(renderer);
  fog->init();
  fog->setFogColor(opaque(fogFrom));
  // The far end 6.1 lasts until the first update, which puts the fog plane's distance in its
  // place; the near end 0 is kept.
  fog->setFogRange(0.0f, 6.1f);
}

// Every node gets the general callbacks, a node named like a text object
// the text callback instead (the last text object of its name wins).
void ScriptedScenePart::hookMeshNodes() {
  // The three lists are emptied and refilled together, so that entry i in each belongs to mesh
  // node i.
  flashTable.setCount(0);
  meshFade.setCount(0);
  nodeTags.setCount(0);
  size_t longestLine = 0;
  for (int j = 0; j < textObjects->getObjectCount(); ++j) {
    const TextObject& text = *textObjects->getObject(j);
    for (int k = 0; k < text.getLineCount(); ++k) {
      longestLine = std::max(longestLine, static_cast<size_t>(text.getLine(k)->text.length()));
    }
  }
  // Room for the longest line of any text object and a closing zero: a longest line of 40
  // characters gives 41. With no text it still holds the zero.
  shownText.assign(longestLine + 1, '\0');
  for (int i = 0; i < scene->getOneMeshCount(); ++i) {
    OneMesh& node = *scene->getOneMesh(i);
    node.setPreRenderCallback(preRender, i, this);
    node.setPostRenderCallback(postRender, i, this);
    flashTable.add(-1.0f);
    // -1 means that no fade is linked; fadeMesh puts an index into `fades` here.
    meshFade.add(-1);
    const String& name = node.getName();
    // find gives a position, so 0, a match at the start of the name, counts too. The tags combine:
    // a name with both "rotes" and "alpha" gets both bits.
    nodeTags.add(static_cast<uint8_t>((name.find("rotes") >= 0 ? tagRotes : 0) |
                                      (name.find("billboard") >= 0 ? tagBillboard : 0) |
                                      (name.find("alpha") >= 0 ? tagAlpha : 0)));
    for (int j = 0; j < textObjects->getObjectCount(); ++j) {
      if (!(textObjects->getObject(j)->name == name)) continue;
      // The index handed over here is the text object's, not the node's as in the general
      // callbacks.
      node.setPreRenderCallback(textPreRender, j, this);
      node.setPostRenderCallback(nullptr, 0, nullptr);
    }
  }
}

void ScriptedScenePart::createLights() {
  const struct {
    Color colour, specular;
    Vector direction;
  } kinds[] = {{Color(0.0f, 0.5f, 1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 1.0f)},
               {Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f)}};
  // The order matters: lights[0] is the text light, which update recolours and render turns with
  // the camera. The second light keeps the white colour and downward direction given here.
  lights.setCount(0);
  for (const auto& kind : kinds) lights.add(createLight(kind.colour, kind.specular, kind.direction));
}

// Two black bars, top and bottom, in the full-screen square of +-0.5.
void ScriptedScenePart::createLetterbox() {
  letterbox = new Mesh;
  letterbox->setMaterialCount(1);
  letterbox->setColorCount(1)[0].set(0.0f, 0.0f, 0.0f, 1.0f);
  const float inner = 0.5f - (1.0f - kWindowHeight);
  const float y[] = {0.5f, 0.5f, inner, inner, -inner, -inner, -0.5f, -0.5f};
  const float x[] = {-0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f};
  Vector* corners = letterbox->setVertexCount(8);
  for (int i = 0; i < 8; ++i) corners[i].set(x[i], y[i], 0.0f);
  Triangle* bars = letterbox->setTriangleCount(4);
  // Two triangles for each bar: corners 0 to 3 are the top one, 4 to 7 the bottom one.
  const int faces[4][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {6, 7, 4}};
  for (int t = 0; t < 4; ++t) bars[t].setVertices(faces[t][0], faces[t][1], faces[t][2]).setColors(0, 0, 0).setMaterial(0);
  letterbox->createMeshDisplay(renderer, false);
}

void ScriptedScenePart::load() {
  renderer->beginScene();
  renderer->clear(3, Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f);
  renderer->endScene();
  // The black frame is presented before the loading screen is destroyed.
  renderer->present();
  LoadingScreen::destroy();
}

// Puts the script state back to its defaults and then catches up to startTime by running the
// earlier events again in one go. Fades among them start at startTime, not at their own event
// times: with a restart at 30, a five-second fog fade scripted for 10 runs from 30 to 35.
void ScriptedScenePart::resetScript(double startTime) {
  cameraTime = 0.0f;
  scaling = 1.0f;
  cameraName = "";
  scriptCamera = nullptr;
  lightFrom = lightTo = kTextLightColour;
  // Duration 0 makes fadeProgress return 1, so the colour rests until an event starts a fade.
  lightFadeStart = lightFadeDuration = 0.0f;
  fogFrom = fogTo = kFogColour;
  fogFadeStart = fogFadeDuration = 0.0f;
  fogPlaneFrom = fogPlaneTo = kFogEnd;
  fogPlaneStart = fogPlaneDuration = 0.0f;
  script->nextIndex = 0;
  // Must be set before runScript, which reads it to decide which events are due.
  time = startTime;
  runScript();
}

// Runs the events that are due and remembers the next one, so an event runs once until resetScript
// rewinds the index. It stops at the first event later than now and so relies on events sorted by
// time: with events at 0, 2 and 5 and now at 3, it runs two and leaves nextIndex at 2.
void ScriptedScenePart::runScript() {
  const float now = static_cast<float>(time);
  int i = script->nextIndex;
  for (; i < script->getEventCount() && !(script->getEvent(i)->time > now); ++i) {
    const TimeStamp& event = *script->getEvent(i);
    switch (event.type) {
      case TimeStamp::switchCamera:
        switchCamera(event.cameraName);
        break;
      case TimeStamp::setCameraTime:
        cameraTime = event.cameraTime;
        break;
      case TimeStamp::setCameraScaling:
        scaling = event.scaling;
        break;
      case TimeStamp::fadeTextColor:
        beginFade(lightFrom, lightTo, lightFadeStart, lightFadeDuration, event.textColor, event.textColorTime, now);
        break;
      case TimeStamp::fadeFogColor:
        beginFade(fogFrom, fogTo, fogFadeStart, fogFadeDuration, event.fogColor, event.fogColorTime, now);
        break;
      case TimeStamp::fadeFogPlane:
        fogPlaneFrom = fogPlaneTo;
        fogPlaneTo = event.fogPlane;
        fogPlaneDuration = event.fogPlaneTime;
        fogPlaneStart = now;
        if (fogPlaneDuration < kInstant) fogPlaneFrom = fogPlaneTo;
        break;
      case TimeStamp::fadeAmbientLight:
        fadeMesh(event);
        break;
      case TimeStamp::endShow:
        MessagePump::requestQuit();
        break;
      default:
        break;
    }
  }
  script->nextIndex = i;
}

// A camera the scene lacks is reported once and leaves the camera where it
// is: the frames keep the last view until the script names one it holds.
void ScriptedScenePart::switchCamera(const String& name) {
  // The name is stored even if no camera matches. useCamera then sees a name without a camera and
  // sets nothing, instead of falling back to the file's first camera.
  cameraName = name;
  scriptCamera = nullptr;
  for (int i = 0; i < scene->getOneCameraCount(); ++i) {
    RefPtr<OneCamera> camera = scene->getOneCamera(i);
    if (camera->getName() == name) {
      scriptCamera = camera;
      return;
    }
  }
  // Names already reported; resetScript does not clear the list, so a replayed script does not
  // repeat the warning.
  for (int i = 0; i < missingCameras.getCount(); ++i) {
    if (missingCameras[i] == name) return;
  }
  missingCameras.add(name);
  consoleWarning(String("ScriptedScenePart::runScript - the scene has no camera:") + quotedInput(name) +
                 ", the camera stays");
}

// A mesh's first fade starts from black, every later one from the target
// of the one before. The record is linked to the first node of its name;
// while create has not yet listed the nodes (events at time 0) none is.
void ScriptedScenePart::fadeMesh(const TimeStamp& event) {
  const int count = fades.getCount();
  // q ends at this mesh's record, at the first inactive one if that comes earlier, or at count
  // when a new record is needed.
  int q = 0;
  while (q < count && fades[q].active && !(fades[q].meshName == event.meshName)) ++q;
  MeshLightFade fade;
  if (q < count) {
    // The new fade takes over at the old target; `from` then survives in the copy, because the
    // lines below set it only for an instant fade.
    if (fades[q].meshName == event.meshName) fades[q].from = fades[q].to;
    fade = fades[q];
  }
  fade.active = true;
  fade.to = event.ambientColor;
  fade.duration = event.ambientTime;
  fade.start = static_cast<float>(time);
  fade.meshName = event.meshName;
  if (fade.duration < kInstant) fade.from = fade.to;
  for (int node = 0; node < scene->getOneMeshCount(); ++node) {
    if (!(scene->getOneMesh(node)->getName() == event.meshName)) continue;
    if (node < meshFade.getCount()) meshFade[node] = q;
    break;
  }
  if (q == count) {
    // The added record gets index q, so the link stored in meshFade above is right in this case as
    // well.
    fades.add(fade);
  } else {
    fades[q] = fade;
  }
}

void ScriptedScenePart::update(double seconds) {
  time += seconds;
  // The camera clock has its own rate: at scaling 0.5 a step of 0.04 s moves it 0.02 s, and at 0
  // the scene's animation stands still while the script runs on.
  cameraTime += scaling * static_cast<float>(seconds);
  const float now = static_cast<float>(time);
  lights[0]->setColor(opaque(fadeStep(lightFrom, lightTo, now, lightFadeStart, lightFadeDuration)));
  fog->setFogColor(opaque(fadeStep(fogFrom, fogTo, now, fogFadeStart, fogFadeDuration)));
  const float p = fadeProgress(now, fogPlaneStart, fogPlaneDuration);
  if (p >= 1.0f) fogPlaneFrom = fogPlaneTo;
  float fogStart = 0.0f, fogEnd = 0.0f;
  // Read back only for the near end, which is passed on unchanged.
  fog->getFogRange(&fogStart, &fogEnd);
  fog->setFogRange(fogStart, fogPlaneFrom + (fogPlaneTo - fogPlaneFrom) * p);
  // Runs after the fades were sampled, so a fade begun here first shows at the next update, and a
  // camera time set here is drawn before it is advanced.
  runScript();
  lastFrameTime = seconds;
}

// A camera named by the script comes first, then the file's first camera if the setting asks for
// it. In the remaining cases the renderer's camera matrix is left as it is.
void ScriptedScenePart::useCamera() {
  if (cameraName.length() > 0) {
    if (!scriptCamera.isNull()) renderer->setCameraMatrix(scriptCamera->getMatrix());
  } else if (useFirstFileCamera) {
    RefPtr<OneCamera> first = scene->getOneCamera(0);
    if (!first.isNull()) renderer->setCameraMatrix(first->getMatrix());
  }
}

void ScriptedScenePart::render(Renderable* requester, int passFlags) {
  fog->render(requester, passFlags);
  const bool mainPass = (passFlags & PassFlag::normal) != 0;
  if (mainPass) scene->update(static_cast<double>(cameraTime));
  useCamera();
  // The text light falls from over the camera's left shoulder: down, to the
  // right and away from the camera, turned with it.
  Vector textLightDirection = Vector(1.0f, -1.0f, 1.0f).getNormalized();
  // Needs the camera matrix of this pass, so it must follow useCamera.
  textLightDirection.transformNormal(renderer->getCameraMatrix());
  lights[0]->setDirection(textLightDirection);
  renderer->clear(3, passFlags == PassFlag::normal ? fog->getFogColor() : Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f);
  renderer->updateLights();
  // Off while the meshes are drawn and on again after drawDeferred, so the next pass meets it
  // enabled at updateLights.
  lights[0]->setEnabled(false);
  renderer->setDeferredMode(2);
  const Matrix identity;
  for (drawPass = 0; drawPass < 2; ++drawPass) {
    scene->render(identity);
    // Between the two traversals, so that what the second one draws can lie over the bars.
    if (drawPass == 0) drawLetterbox();
  }
  renderer->setDeferredMode(1);
  renderer->drawDeferred();
  lights[0]->setEnabled(true);
  if (mainPass && glowOn) glow->render(requester, passFlags);
  if (statsOn) printStatistics(requester, passFlags);
}

void ScriptedScenePart::drawLetterbox() {
  FullScreenDrawing view(renderer);
  renderer->setTexture(0, nullptr);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  // No depth is written and the depth test passes whatever is there: the bars cover the first
  // traversal's picture but leave its depth values for the second.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);
  letterbox->renderMeshDisplay();
  // These are fixed values, not the states found on entry, so a caller that had set others must
  // set them again.
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}

void ScriptedScenePart::printStatistics(Renderable* requester, int passFlags) {
  const String lines[] = {String("TriangleCount:") + frameTriangleCount, String("FPS:") + framesPerSecond,
                          String("Time:") + static_cast<float>(time)};
  printLines(*font, lines, 3, requester, passFlags);
}

void ScriptedScenePart::key(int32_t virtualKey, bool released) {
  double restartAt = 0.0;
  if (keys.key(virtualKey, released, time, restartAt)) {
    // The script state is rebuilt at the restart time before the scene's timers are started
    // afresh.
    resetScript(restartAt);
    scene->startTimers(0.0);
  }
  // Only the press toggles, so letting the key go does not undo it.
  if (!released && virtualKey == 'T') statsOn = !statsOn;
}
