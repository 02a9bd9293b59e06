#pragma once
// DemoPart: the demo itself ("mode" 1). It owns twelve scenes, eleven
// overlay layers and one glow filter. Every frame it picks the scene to show
// from the held MIDI notes (the white keys of the octave from note 48 choose
// scenes 0 to 6, the black keys scenes 7 to 11; the key latest in scene
// order wins, none held keeps the last), sets the layers' levels from
// controllers 10 to 17, draws the scene and then the layers over it.
//
// Three flags hold for the whole run, once set: the final scene (index 3)
// has been drawn; the end screen has latched (the final scene's key released
// after that), after which it covers every frame; controller 13 (the
// fade-glow fader) has been seen above 1e-7, which ends the black waiting
// screen of "waitForFader".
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

#include "app/MainPart.h"
#include "effects/GlowFilter.h"
#include "foundation/RefPtr.h"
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
  static constexpr int kNoteSlots = 50;
  // The note slot that selects each scene, by scene index.
  static const int kSceneNotes[kSceneCount];
  static constexpr int kFinalScene = 3;
  static constexpr int kGreetingsNote = 23;
  // The controllers that set the overlay layers' levels, each read in
  // setLevels (the two lyrics layers share one; the fade-glow fader also
  // ends the black screen of "waitForFader").
  static constexpr int kPhotoController = 10;
  static constexpr int kGlowSpritesController = 11;
  static constexpr int kFlashController = 12;
  static constexpr int kFadeGlowController = 13;
  static constexpr int kPlasmaController = 14;
  static constexpr int kScanlineJitterController = 15;
  static constexpr int kLyricsController = 16;
  static constexpr int kLogoPictureController = 17;
  static constexpr int kFirstLayerController = kPhotoController;
  static constexpr int kLastLayerController = kLogoPictureController;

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
  static const PreparedInputs kPreparedInputs[];
  static const int kPreparedInputCount;

 private:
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
  int32_t noteValues[kNoteSlots] = {};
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
  // The layers in member order: the order of updating and drawing (the
  // greetings are drawn apart, last).
  DemoLayer* layers[11] = {};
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
