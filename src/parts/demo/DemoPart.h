#pragma once
// DemoPart: the demo itself ("mode" 1). It owns twelve scenes, the overlay
// layers of its table `kLayers` and one glow filter. Every frame it picks the
// scene to show from the held MIDI notes (each scene's key is its entry of
// MidiAssignments::kSceneNotes; the key latest in scene order wins, none held
// keeps the last), sets the layers' levels from their controllers
// (MidiAssignments, app/MidiAssignments.h), draws the scene and then the
// layers over it.
//
// Three flags hold for the whole run, once set: the final scene (index 3) has
// been drawn; the end screen has latched (the final scene's key released
// after that), after which it covers every frame; the fade-glow fader
// (kFadeGlowController) has been seen above 1e-7, which ends the black
// waiting screen of "waitForFader".
//
// The part answers its children's five services: notes and the sync value
// it stores, controllers from the global table (0 for one not yet written),
// a beat of 0. While it creates and loads, the loading screen shows.
//
// At the end of its load, still behind the loading screen, the part draws
// every scene once under each input that makes it draw something else (the
// notes a scene reads, each overlay layer on), into a scratch target: the
// device builds the programs and state variants those draws need then, and
// not on the frame a key first asks for them. Only what warms the driver is
// drawn: each distinct set-up of program, state, textures and target once,
// with its first primitive (Renderer::setWarmingDraws). What those drawings
// step (the inputs, the run flags, the random numbers, the layers' levels
// and what else a scene or layer writes down) is put back after them, so
// the show runs as if they had not been drawn.
#include <cstdint>
#include <vector>

#include "app/MainPart.h"
#include "effects/GlowFilter.h"
#include "foundation/RefPtr.h"
#include "parts/NoteTable.h"
#include "parts/demo/FadeGlowEffect.h"
#include "parts/demo/FadeInWrapper.h"
#include "parts/demo/FlashEffect.h"
#include "parts/demo/GlowSpriteWrapper.h"
#include "parts/demo/GreetingsEffect.h"
#include "parts/demo/KeptState.h"
#include "parts/demo/LyricsEffect.h"
#include "parts/demo/PhotoLayerEffect.h"
#include "parts/demo/PlasmaLayersEffect.h"
#include "parts/demo/ScanlineJitterEffect.h"

class Renderer;

// One scene of the demo and the direct calls the part makes on it; a scene
// whose class the build lacks leaves its slot empty and is shown as a black
// frame.
struct DemoSceneSlot {
  RefPtr<AnimatedRenderable> scene;
  void (*create)(AnimatedRenderable*) = nullptr;
  void (*load)(AnimatedRenderable*) = nullptr;
  void (*setGlow)(AnimatedRenderable*, RefPtr<GlowFilter>) = nullptr;
  // Writes down what the scene's render steps beyond the part's inputs
  // (none for most scenes).
  void (*keepSteppedState)(AnimatedRenderable*, KeptState&) = nullptr;
};

class DemoPart : public MainPart {
 public:
  explicit DemoPart(Renderer* renderer);
  ~DemoPart() override;

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int32_t getSyncValue() override { return syncValue; }
  int32_t isNoteOn(int32_t slot) override;
  float getController(int32_t index) override;
  float getBeat() override { return beat; }
  Renderer* getRenderer() override { return renderer; }

  // The parts' one screenshot (ScreenShot::save): "screenShot.jpg" in the
  // base directory, every shot replacing the last.
  void screenShot() override;
  void key(int32_t, bool) override {}
  void setController(int32_t index, float value) override;
  void setSyncValue(int32_t value) override { syncValue = value; }
  void setNote(int32_t slot, int32_t velocity) override;
  void mouseMove(float, float) override {}
  void mouseLeft(bool) override {}
  void mouseMiddle(bool) override {}
  void mouseRight(bool) override {}
  void setGlow(bool on) override;
  void create() override;
  void load() override;

  static constexpr int kSceneCount = 12;
  static constexpr int kNoteSlots = NoteTable::kSlots;
  static constexpr int kFinalScene = 3;
  // Scene `index` made under `parent` as `create` makes it, before its own
  // create; an empty slot for a scene this build lacks.
  static DemoSceneSlot makeScene(int index, PartSTDFunctions* parent);

  // One overlay layer's way into the part, made over its member: created
  // (with the layer's own init arguments), found, given its level (through
  // the layer's own setLevel, which some layers replace), released.
  struct LayerMember {
    void (*create)(DemoPart&);
    DemoLayer* (*get)(DemoPart&);
    void (*setLevel)(DemoPart&, float);
    void (*release)(DemoPart&);
  };
  // A drawing of the load's preparation that shows a layer: its controller at
  // `value` (0: left at 0) with `notes` held (-1: none), or the end screen
  // latched. One left out of a row's list draws nothing.
  struct WarmUp {
    float value = 0.0f;
    int notes[2] = {-1, -1};
    bool endScreen = false;
  };
  // One overlay layer: its member, the controller that drives it (or
  // kNoController), the rule that turns that controller's value into its
  // level (none: it gets no level), its place in the load order, and the
  // preparation's drawings that show it.
  struct LayerRow {
    LayerMember member;
    int controller;
    float (*level)(DemoPart& part, float controllerValue);
    int loadPlace;
    WarmUp warmUps[2];
  };
  static constexpr int kNoController = -1;
  // The layers in member order: the order of creating, updating, drawing (the
  // greetings drawn apart, last) and setting levels; released in the reverse
  // order.
  static const LayerRow kLayers[];
  static const int kLayerCount;

  int getSceneIndex() const { return sceneIndex; }
  AnimatedRenderable* getScene(int index) { return scenes[index].scene.get(); }
  bool hasScene(int index) const { return !scenes[index].scene.isNull(); }
  GlowFilter* getGlowFilter() { return glowFilter.get(); }
  PhotoLayerEffect* getPhoto() { return photo.get(); }
  GlowSpriteWrapper* getGlowSprites() { return glowSprites.get(); }
  FlashEffect* getFlash() { return flash.get(); }
  FadeGlowEffect* getFadeGlow() { return fadeGlow.get(); }
  PlasmaLayersEffect* getPlasma() { return plasma.get(); }
  ScanlineJitterEffect* getScanlineJitter() { return scanlineJitter.get(); }
  LyricsEffect* getLyricsA() { return lyricsA.get(); }
  LyricsEffect* getLyricsB() { return lyricsB.get(); }
  GreetingsEffect* getGreetings() { return greetings.get(); }
  FadeInWrapper* getLogoPicture() { return logoPicture.get(); }
  FadeInWrapper* getEndScreen() { return endScreen.get(); }

  static bool isFinalSceneShown() { return finalSceneShown; }
  static bool isEndScreenLatched() { return endScreenLatched; }
  static bool isFaderSeen() { return faderSeen; }
  // For tests only: the run's three flags back to a fresh start.
  static void resetRunFlags();
  // For tests and benchmarks: whether load prepares the scenes' drawing
  // (on unless switched off).
  static void setPreparingDrawing(bool on) { preparingDrawing = on; }

  // One drawing of the preparation: the notes held and the controller set
  // (-1: none) while the scene is drawn, and whether the end screen shows.
  struct PreparedInputs {
    int notes[3];
    int controller;
    float value;
    bool endScreen;
  };
  // The scenes' inputs, then the layers' warm-ups in the table's order.
  static std::vector<PreparedInputs> preparedInputs();

 private:
  template <auto member, auto... initArguments>
  static constexpr LayerMember layerMember();
  static float endScreenLevel(DemoPart& part, float);

  void createScenes();
  void createLayers();
  void chooseScene();
  void setLevels();
  void drawScene(Renderable* requester, int passFlags);
  void clearFrame();
  void prepareDrawing();
  void keepInputs(KeptState& kept);
  void useInputs(const PreparedInputs& inputs);

  Renderer* renderer;
  int32_t syncValue = 0;
  NoteTable noteValues;
  DemoSceneSlot scenes[kSceneCount];
  RefPtr<PhotoLayerEffect> photo;
  RefPtr<GlowSpriteWrapper> glowSprites;
  RefPtr<FlashEffect> flash;
  RefPtr<FadeGlowEffect> fadeGlow;
  RefPtr<PlasmaLayersEffect> plasma;
  RefPtr<ScanlineJitterEffect> scanlineJitter;
  RefPtr<LyricsEffect> lyricsA;
  RefPtr<LyricsEffect> lyricsB;
  RefPtr<GreetingsEffect> greetings;
  RefPtr<FadeInWrapper> logoPicture;
  RefPtr<FadeInWrapper> endScreen;
  RefPtr<GlowFilter> glowFilter;
  int sceneIndex = 0;
  bool waitForFader = false;
  // True while load's preparation draws: the fader wait draws nothing then.
  bool preparing = false;
  float beat = 0.0f;

  static bool finalSceneShown;
  static bool endScreenLatched;
  static bool faderSeen;
  static bool preparingDrawing;
};
