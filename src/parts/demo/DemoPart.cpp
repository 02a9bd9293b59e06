#include "parts/demo/DemoPart.h"

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/CameraFrustum.h"
#include "app/ControllerValues.h"
#include "app/MidiAssignments.h"
#include "effects/LoadingScreen.h"
#include "foundation/MathFunctions.h"
#include "foundation/SettingsReader.h"
#include "parts/ScreenShot.h"
#include "parts/demo/BubbleScene.h"
#include "parts/demo/ColoramaScene.h"
#include "parts/demo/CubeSphereScene.h"
#include "parts/demo/GrowTubeScene.h"
#include "parts/demo/HakenbogenScene.h"
#include "parts/demo/LogoScene.h"
#include "parts/demo/MetaballScene.h"
#include "parts/demo/RippleGridScene.h"
#include "parts/demo/Tronic3Scene.h"
#include "parts/demo/Tunnel2Scene.h"
#include "parts/demo/UfoScene.h"
#include "parts/demo/WavyTubeScene.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

bool DemoPart::finalSceneShown = false;
bool DemoPart::endScreenLatched = false;
bool DemoPart::faderSeen = false;
bool DemoPart::preparingDrawing = true;

namespace {

static_assert(std::size(MidiAssignments::kSceneNotes) == DemoPart::kSceneCount, "a key for every scene");

constexpr float kOn = DemoLayer::kOnThreshold;
const Color kBlack(0.0f, 0.0f, 0.0f, 0.0f);

template <class S>
DemoSceneSlot sceneSlot(PartSTDFunctions* part) {
  DemoSceneSlot slot;
  slot.scene = RefPtr<AnimatedRenderable>(new S(part));
  slot.create = [](AnimatedRenderable* scene) { static_cast<S*>(scene)->create(); };
  slot.load = [](AnimatedRenderable* scene) { static_cast<S*>(scene)->load(); };
  return slot;
}

// A scene that takes the part's glow filter.
template <class S>
DemoSceneSlot glowSceneSlot(PartSTDFunctions* part) {
  DemoSceneSlot slot = sceneSlot<S>(part);
  slot.setGlow = [](AnimatedRenderable* scene, RefPtr<GlowFilter> filter) { static_cast<S*>(scene)->setGlow(filter); };
  return slot;
}

// A scene whose render steps state of its own beyond the part's inputs.
template <class S>
DemoSceneSlot steppingSceneSlot(PartSTDFunctions* part) {
  DemoSceneSlot slot = sceneSlot<S>(part);
  slot.keepSteppedState = [](AnimatedRenderable* scene, KeptState& kept) {
    static_cast<S*>(scene)->keepSteppedState(kept);
  };
  return slot;
}

using SceneMaker = DemoSceneSlot (*)(PartSTDFunctions*);

// The scenes by index; an empty entry is a scene this build does not have
// yet (its index still selects it, and shows black).
const SceneMaker kSceneMakers[DemoPart::kSceneCount] = {
    sceneSlot<LogoScene>,            // 0
    glowSceneSlot<WavyTubeScene>,    // 1
    glowSceneSlot<RippleGridScene>,  // 2
    glowSceneSlot<HakenbogenScene>,  // 3: the final scene
    glowSceneSlot<CubeSphereScene>,  // 4
    glowSceneSlot<MetaballScene>,    // 5
    glowSceneSlot<BubbleScene>,      // 6
    glowSceneSlot<UfoScene>,         // 7
    steppingSceneSlot<Tunnel2Scene>, // 8
    sceneSlot<Tronic3Scene>,         // 9
    sceneSlot<ColoramaScene>,        // 10
    glowSceneSlot<GrowTubeScene>,    // 11
};

// The layers' level rules, from their controller's value c.
float asIs(DemoPart&, float c) { return c; }
float twice(DemoPart&, float c) { return 2.0f * c; }
// Off at 2, that is with the controller at 0.
float twoLessTwice(DemoPart&, float c) { return 2.0f - 2.0f * c; }

// The preparation's drawings of a layer.
constexpr DemoPart::WarmUp at(float value, int note = -1, int otherNote = -1) {
  return {value, {note, otherNote}, false};
}
constexpr DemoPart::WarmUp held(int note) { return at(0.0f, note); }
constexpr DemoPart::WarmUp latched() { return {0.0f, {-1, -1}, true}; }
constexpr bool isDrawing(const DemoPart::WarmUp& w) { return w.value != 0.0f || w.notes[0] >= 0 || w.endScreen; }

constexpr char kLogoPictureName[] = "veltroskymorvane256px";
constexpr char kEndScreenName[] = "EndScreen";

}  // namespace

// A layer's member made into its create, get, setLevel and release:
// created with the part as its parent and handed the init arguments.
template <auto member, auto... initArguments>
constexpr DemoPart::LayerMember DemoPart::layerMember() {
  using Layer = std::remove_pointer_t<decltype((std::declval<DemoPart&>().*member).get())>;
  return {[](DemoPart& part) {
            part.*member = new Layer(&part);
            (part.*member)->init(initArguments...);
          },
          [](DemoPart& part) -> DemoLayer* { return (part.*member).get(); },
          [](DemoPart& part, float level) { (part.*member)->setLevel(level); },
          [](DemoPart& part) { part.*member = nullptr; }};
}

// The draw order is the member order, with the greetings drawn apart (last,
// in the main pass only, while their note is held); the load order keeps
// them between the two lyrics layers, where the part has always loaded them,
// so the files are read in the order they always were.
//
// member, controller, level rule, place in the load order, the preparation's drawings
constexpr DemoPart::LayerRow DemoPart::kLayers[] = {
    {layerMember<&DemoPart::photo>(), MidiAssignments::kPhotoController, twoLessTwice, 0, {at(0.5f)}},
    {layerMember<&DemoPart::glowSprites>(), MidiAssignments::kGlowSpritesController, asIs, 1, {at(1.0f)}},
    {layerMember<&DemoPart::flash>(), MidiAssignments::kFlashController, asIs, 2, {at(1.0f)}},
    {layerMember<&DemoPart::fadeGlow>(), MidiAssignments::kFadeGlowController, asIs, 3, {at(0.5f)}},
    // Either side of its change of alpha test.
    {layerMember<&DemoPart::plasma>(), MidiAssignments::kPlasmaController, asIs, 4, {at(0.3f), at(1.0f)}},
    {layerMember<&DemoPart::scanlineJitter>(), MidiAssignments::kScanlineJitterController, asIs, 5, {at(1.0f)}},
    // One drawing, both show notes held, warms both lyrics layers.
    {layerMember<&DemoPart::lyricsA, 0>(), MidiAssignments::kLyricsController, asIs, 6,
     {at(1.0f, MidiAssignments::kLyricsBShowNote, MidiAssignments::kLyricsAShowNote)}},
    {layerMember<&DemoPart::lyricsB, 1>(), MidiAssignments::kLyricsController, asIs, 8, {}},
    {layerMember<&DemoPart::greetings>(), kNoController, nullptr, 7, {held(MidiAssignments::kGreetingsNote)}},
    {layerMember<&DemoPart::logoPicture, kLogoPictureName, true>(), MidiAssignments::kLogoPictureController, twice, 9,
     {at(1.0f)}},
    {layerMember<&DemoPart::endScreen, kEndScreenName, false>(), kNoController, endScreenLevel, 10, {latched()}},
};
const int DemoPart::kLayerCount = static_cast<int>(std::size(kLayers));

namespace {

// Each row's load place is its own, and every place from 0 has a row.
constexpr bool loadPlacesAreAnOrder() {
  for (int place = 0; place < DemoPart::kLayerCount; ++place) {
    int rows = 0;
    for (const DemoPart::LayerRow& row : DemoPart::kLayers) rows += row.loadPlace == place ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(loadPlacesAreAnOrder(), "every layer has a place of its own in the load order");

// Every controller a layer takes lies in the range the preparation clears.
constexpr bool controllersInRange() {
  for (const DemoPart::LayerRow& row : DemoPart::kLayers) {
    if (row.controller == DemoPart::kNoController) continue;
    if (row.controller < MidiAssignments::kFirstLayerController) return false;
    if (row.controller > MidiAssignments::kLastLayerController) return false;
  }
  return true;
}
static_assert(controllersInRange(), "MidiAssignments' layer range holds every layer's controller");

}  // namespace

// Nothing held; the notes the scenes read, alone and together (the ripple
// grid's tube without its fog); then each layer's own drawings.
std::vector<DemoPart::PreparedInputs> DemoPart::preparedInputs() {
  constexpr int first = MidiAssignments::kFirstVariantNote;
  constexpr int second = MidiAssignments::kSecondVariantNote;
  constexpr int third = MidiAssignments::kThirdVariantNote;
  std::vector<PreparedInputs> inputs = {
      {{-1, -1, -1}, -1, 0.0f, false},        {{first, -1, -1}, -1, 0.0f, false},
      {{second, -1, -1}, -1, 0.0f, false},    {{third, -1, -1}, -1, 0.0f, false},
      {{first, third, -1}, -1, 0.0f, false},  {{first, second, third}, -1, 0.0f, false},
  };
  for (const LayerRow& row : kLayers) {
    for (const WarmUp& warmUp : row.warmUps) {
      if (!isDrawing(warmUp)) continue;
      const bool set = warmUp.value != 0.0f;
      inputs.push_back({{warmUp.notes[0], warmUp.notes[1], -1}, set ? row.controller : -1, warmUp.value,
                        warmUp.endScreen});
    }
  }
  return inputs;
}

DemoPart::DemoPart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

// Released in the reverse order of the members: the glow filter first, the
// logo scene last.
DemoPart::~DemoPart() {
  glowFilter = nullptr;
  for (int i = kLayerCount - 1; i >= 0; --i) kLayers[i].member.release(*this);
  for (int i = kSceneCount - 1; i >= 0; --i) scenes[i] = DemoSceneSlot();
}

void DemoPart::resetRunFlags() { finalSceneShown = endScreenLatched = faderSeen = false; }

int32_t DemoPart::isNoteOn(int32_t slot) { return noteValues.get(slot); }

void DemoPart::setNote(int32_t slot, int32_t velocity) { noteValues.set(slot, velocity); }

float DemoPart::getController(int32_t index) { return controllerTable.get(index); }

void DemoPart::setController(int32_t index, float value) { controllerTable.set(index, value); }

void DemoPart::create() {
  LoadingScreen::create(renderer);
  // The demo's content lies 100 to 3000 units away, inside sky boxes.
  CameraFrustum::useFarScene(renderer);
  createScenes();
  createLayers();
  glowFilter = new GlowFilter(renderer);
  glowFilter->init(10, 0.05f);
  sceneIndex = 0;
  waitForFader = runSettings().readBool(SettingKey::waitForFader);
}

DemoSceneSlot DemoPart::makeScene(int index, PartSTDFunctions* parent) {
  return kSceneMakers[index] == nullptr ? DemoSceneSlot() : kSceneMakers[index](parent);
}

void DemoPart::createScenes() {
  for (int i = 0; i < kSceneCount; ++i) {
    scenes[i] = makeScene(i, this);
    if (scenes[i].create != nullptr) scenes[i].create(scenes[i].scene.get());
  }
}

void DemoPart::createLayers() {
  for (const LayerRow& row : kLayers) row.member.create(*this);
  for (const LayerRow& row : kLayers) row.member.get(*this)->setEnabled(true);
}

void DemoPart::setGlow(bool on) {
  if (!on) glowFilter = nullptr;
  for (DemoSceneSlot& slot : scenes) {
    if (slot.setGlow != nullptr) slot.setGlow(slot.scene.get(), glowFilter);
  }
}

// Touches every resource once, with a loading frame after each child.
void DemoPart::load() {
  renderer->beginScene();
  for (DemoSceneSlot& slot : scenes) {
    if (slot.load != nullptr) slot.load(slot.scene.get());
    LoadingScreen::update();
  }
  for (int place = 0; place < kLayerCount; ++place) {
    for (const LayerRow& row : kLayers) {
      DemoLayer* layer = row.member.get(*this);
      if (row.loadPlace == place && layer != nullptr) layer->load();
    }
    LoadingScreen::update();
  }
  clearFrame();
  renderer->endScene();
  renderer->present();
  if (preparingDrawing) prepareDrawing();
  LoadingScreen::destroy();
}

// Each scene drawn through the whole part (its glow pass and the layers
// that draw it again included) under each of the prepared inputs, the
// device drawing each distinct set-up of all those drawings once.
void DemoPart::prepareDrawing() {
  LoadPhases::Scope phase(LoadPhase::switchPreparation);
  KeptState kept;
  keepInputs(kept);
  for (const LayerRow& row : kLayers) row.member.get(*this)->keepSteppedState(kept);
  for (DemoSceneSlot& slot : scenes) {
    if (slot.keepSteppedState != nullptr) slot.keepSteppedState(slot.scene.get(), kept);
  }
  preparing = true;
  renderer->setWarmingDraws(true);
  const std::vector<PreparedInputs> inputs = preparedInputs();
  for (int i = 0; i < kSceneCount; ++i) {
    if (scenes[i].scene.isNull()) continue;
    for (const PreparedInputs& input : inputs) {
      useInputs(input);
      sceneIndex = i;
      renderer->prepareDrawing(*this, PassFlag::normal);
    }
    LoadingScreen::update();
  }
  renderer->setWarmingDraws(false);
  preparing = false;
  kept.restore();
}

void DemoPart::keepInputs(KeptState& kept) {
  kept.keep(noteValues);
  kept.keep(sceneIndex);
  kept.keep(finalSceneShown);
  kept.keep(endScreenLatched);
  kept.keep(faderSeen);
  const uint32_t random = getRandomState();
  std::vector<float> controllers(controllerTable.values.getCount());
  for (size_t i = 0; i < controllers.size(); ++i) controllers[i] = controllerTable.get(static_cast<int32_t>(i));
  kept.onRestore([random, controllers] {
    seedRandom(random);
    controllerTable.clear();
    for (size_t i = 0; i < controllers.size(); ++i) controllerTable.set(static_cast<int32_t>(i), controllers[i]);
  });
}

void DemoPart::useInputs(const PreparedInputs& inputs) {
  noteValues = NoteTable();
  for (int note : inputs.notes) noteValues.set(note, 127);
  for (int32_t c = MidiAssignments::kFirstLayerController; c <= MidiAssignments::kLastLayerController; ++c) {
    controllerTable.set(c, c == inputs.controller ? inputs.value : 0.0f);
  }
  finalSceneShown = false;
  endScreenLatched = inputs.endScreen;
}

void DemoPart::update(double dt) {
  for (DemoSceneSlot& slot : scenes) {
    if (!slot.scene.isNull()) slot.scene->update(dt);
  }
  for (const LayerRow& row : kLayers) {
    DemoLayer* layer = row.member.get(*this);
    if (layer != nullptr) layer->update(dt);
  }
}

// Every held key in scene order sets the scene, so the latest one wins;
// none held keeps the scene.
void DemoPart::chooseScene() {
  for (int i = 0; i < kSceneCount; ++i) {
    if (isNoteOn(MidiAssignments::kSceneNotes[i]) != 0) sceneIndex = i;
  }
}

// In the table's order; a layer without a controller reads none.
void DemoPart::setLevels() {
  for (const LayerRow& row : kLayers) {
    if (row.level == nullptr) continue;
    const float value = row.controller == kNoController ? 0.0f : getController(row.controller);
    row.member.setLevel(*this, row.level(*this, value));
  }
}

// 2 once latched: the final scene's key released after it was drawn.
float DemoPart::endScreenLevel(DemoPart& part, float) {
  if (part.isNoteOn(MidiAssignments::kSceneNotes[kFinalScene]) == 0 && finalSceneShown) endScreenLatched = true;
  return endScreenLatched ? 2.0f : 0.0f;
}

void DemoPart::clearFrame() { renderer->clear(3, kBlack, 0, 1.0f); }

void DemoPart::render(Renderable* requester, int passFlags) {
  if (photo.isNull()) {  // not created
    clearFrame();
    return;
  }
  chooseScene();
  setLevels();
  if (getController(MidiAssignments::kFadeGlowController) > kOn) faderSeen = true;
  if (waitForFader && !faderSeen && !preparing) {
    clearFrame();
    return;
  }
  drawScene(requester, passFlags);
  for (const LayerRow& row : kLayers) {
    DemoLayer* layer = row.member.get(*this);
    if (layer != greetings.get()) layer->render(requester, passFlags);
  }
  if (passFlags == PassFlag::normal && isNoteOn(MidiAssignments::kGreetingsNote) != 0) greetings->render(requester, passFlags);
}

// The fade-glow layer shows the scene itself in the main pass, so the
// part leaves it out there.
void DemoPart::drawScene(Renderable* requester, int passFlags) {
  AnimatedRenderable* scene = scenes[sceneIndex].scene.get();
  if ((fadeGlow->isEnabled() && passFlags == PassFlag::normal) || scene == nullptr) {
    clearFrame();
    return;
  }
  scene->render(requester, passFlags);
  if (sceneIndex == kFinalScene) finalSceneShown = true;
}

void DemoPart::screenShot() { ScreenShot::save(renderer); }
