#include "parts/demo/DemoPart.h"

#include <vector>

#include "app/CameraFrustum.h"
#include "app/ControllerValues.h"
#include "effects/LoadingScreen.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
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

const int DemoPart::kSceneNotes[kSceneCount] = {0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10};

namespace {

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
    sceneSlot<LogoScene>,            // 0, note slot 0
    glowSceneSlot<WavyTubeScene>,    // 1, slot 2
    glowSceneSlot<RippleGridScene>,  // 2, slot 4
    glowSceneSlot<HakenbogenScene>,  // 3, slot 5: the final scene
    glowSceneSlot<CubeSphereScene>,  // 4, slot 7
    glowSceneSlot<MetaballScene>,    // 5, slot 9
    glowSceneSlot<BubbleScene>,      // 6, slot 11
    glowSceneSlot<UfoScene>,         // 7, slot 1
    steppingSceneSlot<Tunnel2Scene>, // 8, slot 3
    sceneSlot<Tronic3Scene>,         // 9, slot 6
    sceneSlot<ColoramaScene>,        // 10, slot 8
    glowSceneSlot<GrowTubeScene>,    // 11, slot 10
};

}  // namespace

// Nothing held; the notes the scenes read (14 to 16), alone and together
// (the ripple grid's tube without its fog); each layer on by its
// controller, the plasma at a level on either side of its change of alpha
// test; the lyrics' and the greetings' show notes; the end screen.
const DemoPart::PreparedInputs DemoPart::kPreparedInputs[] = {
    {{-1, -1, -1}, -1, 0.0f, false},
    {{14, -1, -1}, -1, 0.0f, false},
    {{15, -1, -1}, -1, 0.0f, false},
    {{16, -1, -1}, -1, 0.0f, false},
    {{14, 16, -1}, -1, 0.0f, false},
    {{14, 15, 16}, -1, 0.0f, false},
    {{-1, -1, -1}, kPhotoController, 0.5f, false},
    {{-1, -1, -1}, kGlowSpritesController, 1.0f, false},
    {{-1, -1, -1}, kFlashController, 1.0f, false},
    {{-1, -1, -1}, kFadeGlowController, 0.5f, false},
    {{-1, -1, -1}, kPlasmaController, 0.3f, false},
    {{-1, -1, -1}, kPlasmaController, 1.0f, false},
    {{-1, -1, -1}, kScanlineJitterController, 1.0f, false},
    {{17, 20, -1}, kLyricsController, 1.0f, false},
    {{kGreetingsNote, -1, -1}, -1, 0.0f, false},
    {{-1, -1, -1}, kLogoPictureController, 1.0f, false},
    {{-1, -1, -1}, -1, 0.0f, true},
};
const int DemoPart::kPreparedInputCount = sizeof(kPreparedInputs) / sizeof(kPreparedInputs[0]);

DemoPart::DemoPart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
  setActivePart();
  setResourceManagerRenderer(renderer);
}

// Released in the reverse order of the members: the glow filter first, the
// logo scene last.
DemoPart::~DemoPart() {
  glowFilter = nullptr;
  for (int i = 10; i >= 0; --i) layers[i] = nullptr;
  endScreen = nullptr;
  logoPicture = nullptr;
  greetings = nullptr;
  lyricsB = nullptr;
  lyricsA = nullptr;
  scanlineJitter = nullptr;
  plasma = nullptr;
  fadeGlow = nullptr;
  flash = nullptr;
  glowSprites = nullptr;
  photo = nullptr;
  for (int i = kSceneCount - 1; i >= 0; --i) scenes[i] = DemoSceneSlot();
}

void DemoPart::resetRunFlags() { finalSceneShown = endScreenLatched = faderSeen = false; }

int32_t DemoPart::isNoteOn(int32_t slot) { return (slot >= 0 && slot < kNoteSlots) ? noteValues[slot] : 0; }

void DemoPart::setNote(int32_t slot, int32_t velocity) {
  if (slot >= 0 && slot < kNoteSlots) noteValues[slot] = velocity;
}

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
  waitForFader = iniFile.getBool("waitForFader");
}

void DemoPart::createScenes() {
  for (int i = 0; i < kSceneCount; ++i) {
    if (kSceneMakers[i] == nullptr) continue;
    scenes[i] = kSceneMakers[i](this);
    scenes[i].create(scenes[i].scene.get());
  }
}

void DemoPart::createLayers() {
  photo = new PhotoLayerEffect(this);
  photo->init();
  glowSprites = new GlowSpriteWrapper(this);
  glowSprites->init();
  flash = new FlashEffect(this);
  flash->init();
  fadeGlow = new FadeGlowEffect(this);
  fadeGlow->init();
  plasma = new PlasmaLayersEffect(this);
  plasma->init();
  scanlineJitter = new ScanlineJitterEffect(this);
  scanlineJitter->init();
  lyricsA = new LyricsEffect(this);
  lyricsA->init(0);
  lyricsB = new LyricsEffect(this);
  lyricsB->init(1);
  greetings = new GreetingsEffect(this);
  greetings->init();
  logoPicture = new FadeInWrapper(this);
  logoPicture->init(String("veltroskymorvane256px"), true);
  endScreen = new FadeInWrapper(this);
  endScreen->init(String("EndScreen"), false);
  DemoLayer* const inOrder[11] = {photo.get(),     glowSprites.get(),    flash.get(),    fadeGlow.get(),
                                  plasma.get(),    scanlineJitter.get(), lyricsA.get(),  lyricsB.get(),
                                  greetings.get(), logoPicture.get(),    endScreen.get()};
  for (int i = 0; i < 11; ++i) {
    layers[i] = inOrder[i];
    layers[i]->setEnabled(true);
  }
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
  DemoLayer* const loadOrder[11] = {photo.get(),   glowSprites.get(),    flash.get(),    fadeGlow.get(),
                                    plasma.get(),  scanlineJitter.get(), lyricsA.get(),  greetings.get(),
                                    lyricsB.get(), logoPicture.get(),    endScreen.get()};
  for (DemoLayer* layer : loadOrder) {
    if (layer != nullptr) layer->load();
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
  for (DemoLayer* layer : layers) layer->keepSteppedState(kept);
  for (DemoSceneSlot& slot : scenes) {
    if (slot.keepSteppedState != nullptr) slot.keepSteppedState(slot.scene.get(), kept);
  }
  preparing = true;
  renderer->setWarmingDraws(true);
  for (int i = 0; i < kSceneCount; ++i) {
    if (scenes[i].scene.isNull()) continue;
    for (int k = 0; k < kPreparedInputCount; ++k) {
      useInputs(kPreparedInputs[k]);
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
  for (int32_t& velocity : noteValues) velocity = 0;
  for (int note : inputs.notes) {
    if (note >= 0) noteValues[note] = 127;
  }
  for (int32_t c = kFirstLayerController; c <= kLastLayerController; ++c) {
    controllerTable.set(c, c == inputs.controller ? inputs.value : 0.0f);
  }
  finalSceneShown = false;
  endScreenLatched = inputs.endScreen;
}

void DemoPart::update(double dt) {
  for (DemoSceneSlot& slot : scenes) {
    if (!slot.scene.isNull()) slot.scene->update(dt);
  }
  for (DemoLayer* layer : layers) {
    if (layer != nullptr) layer->update(dt);
  }
}

// Every held key in scene order sets the scene, so the latest one wins;
// none held keeps the scene.
void DemoPart::chooseScene() {
  for (int i = 0; i < kSceneCount; ++i) {
    if (isNoteOn(kSceneNotes[i]) != 0) sceneIndex = i;
  }
}

void DemoPart::setLevels() {
  photo->setLevel(2.0f - 2.0f * getController(kPhotoController));
  glowSprites->setLevel(getController(kGlowSpritesController));
  flash->setLevel(getController(kFlashController));
  fadeGlow->setLevel(getController(kFadeGlowController));
  plasma->setLevel(getController(kPlasmaController));
  scanlineJitter->setLevel(getController(kScanlineJitterController));
  lyricsA->setLevel(getController(kLyricsController));
  lyricsB->setLevel(getController(kLyricsController));
  logoPicture->setLevel(2.0f * getController(kLogoPictureController));
  if (isNoteOn(kSceneNotes[kFinalScene]) == 0 && finalSceneShown) endScreenLatched = true;
  endScreen->setLevel(endScreenLatched ? 2.0f : 0.0f);
}

void DemoPart::clearFrame() { renderer->clear(3, kBlack, 0, 1.0f); }

void DemoPart::render(Renderable* requester, int passFlags) {
  if (photo.isNull()) {  // not created
    clearFrame();
    return;
  }
  chooseScene();
  setLevels();
  if (getController(kFadeGlowController) > kOn) faderSeen = true;
  if (waitForFader && !faderSeen && !preparing) {
    clearFrame();
    return;
  }
  drawScene(requester, passFlags);
  for (DemoLayer* layer : layers) {
    if (layer != greetings.get()) layer->render(requester, passFlags);
  }
  if (passFlags == PassFlag::normal && isNoteOn(kGreetingsNote) != 0) greetings->render(requester, passFlags);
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
