// The demo part's overlay layers under the stand-in demo part, drawn
// headless with pictures of the test's own (the lyrics and greetings on the
// default data, for their objects and fonts): the passes each layer draws
// in, how its level moves and switches it, and what it puts on the frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestDemoParent.h"
#include "app/MidiAssignments.h"
#include "parts/demo/FadeGlowEffect.h"
#include "parts/demo/FadeInWrapper.h"
#include "parts/demo/FlashEffect.h"
#include "parts/demo/GlowSpriteWrapper.h"
#include "parts/demo/GreetingsEffect.h"
#include "parts/demo/LyricsEffect.h"
#include "parts/demo/PhotoLayerEffect.h"
#include "parts/demo/PlasmaLayersEffect.h"
#include "parts/demo/ScanlineJitterEffect.h"
#include "support/DefaultData.h"
#include "support/DrawerFixture.h"

namespace {

// What the stand-in part draws: the layer, after a backdrop of one colour
// in the second main pass (the picture the re-rendering layers take).
class Stage : public AnimatedRenderable {
 public:
  Stage(Renderer* stageRenderer, DemoLayer* shown) : renderer(stageRenderer), layer(shown) {}
  void update(double dt) override { layer->update(dt); }
  void render(Renderable* requester, int passFlags) override {
    // Only when a layer draws the part again.
    if (passFlags == PassFlag::secondMain && requester != nullptr) renderer->clear(3, backdrop, 0, 1.0f);
    layer->render(requester, passFlags);
  }
  Color backdrop{1.0f, 0.0f, 0.0f, 1.0f};

 private:
  Renderer* renderer;
  DemoLayer* layer;
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0x0000FF;

class OverlayLayersTest : public DrawerFixture {
 public:
  void SetUp() override {
    DrawerFixture::SetUp();
    parent = std::make_unique<TestDemoParent>(renderer.get());
    picture("FotoLayer1", Color(1, 0, 0, 1));
    picture("AlphaMaskLayer1", Color(1, 1, 1, 1));
    // Normals facing the viewer, at the size the layer copies unscaled.
    paintedPicture("NormalMapLayer1", PhotoLayerEffect::kNormalMapSize,
                   [](Image& image) { image.clear(Color(0.5f, 0.5f, 0.0f, 1)); });
    picture("einblend1", Color(0, 0, 0, 1));
    picture("FADEGLOW", Color(1, 1, 1, 1));
    picture("EndScreen", Color(1, 1, 1, 1));
    picture("veltroskymorvane256px", Color(1, 1, 1, 1));
  }
  void TearDown() override {
    if (parent != nullptr) parent->setChild(nullptr);
    EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error";
    parent.reset();
    DrawerFixture::TearDown();
  }

  // A layer made, initialised and switched on as the demo part does.
  template <class L, class... Args>
  RefPtr<L> make(Args... args) {
    RefPtr<L> layer(new L(parent.get()));
    layer->init(args...);
    layer->setEnabled(true);
    return layer;
  }
  // One frame of the stand-in part drawing `layer` in `pass`, the frame
  // cleared to `clearColour` first.
  Frame show(DemoLayer* layer, int pass, uint32_t clearColour = kBlack) {
    Stage stage(renderer.get(), layer);
    parent->setChild(&stage);
    Frame seen = frame([&] { parent->render(nullptr, pass); }, clearColour);
    parent->setChild(nullptr);
    return seen;
  }
  void holdNotes(const std::vector<int>& slots) {
    for (int slot = 0; slot < TestDemoParent::kNotes; ++slot) parent->setNote(slot, 0);
    for (int slot : slots) parent->setNote(slot, 100);
  }

  std::unique_ptr<TestDemoParent> parent;
};

struct LayerMaker {
  const char* name;
  std::function<RefPtr<DemoLayer>(OverlayLayersTest&)> make;
  // Notes held while it is drawn.
  std::vector<int> notes;
  uint32_t clearColour;
};

TEST_F(OverlayLayersTest, EachLayerDrawsInTheMainPassOnly) {
  DefaultDataScope defaultData;  // the lyrics' objects, the greetings' fonts
  const LayerMaker layers[] = {
      {"photo",
       [](OverlayLayersTest& t) {
         auto l = t.make<PhotoLayerEffect>();
         l->setLevel(0.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlack},
      {"glow sprites",
       [](OverlayLayersTest& t) {
         auto l = t.make<GlowSpriteWrapper>();
         l->setLevel(1.0f);
         l->render(nullptr, PassFlag::normal);  // the spots become active with the first main pass
         l->update(0.02);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kWhite},
      {"flash",
       [](OverlayLayersTest& t) {
         auto l = t.make<FlashEffect>();
         l->setLevel(1.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlack},
      {"fade glow",
       [](OverlayLayersTest& t) {
         auto l = t.make<FadeGlowEffect>();
         l->setLevel(0.5f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlue},
      {"plasma",
       [](OverlayLayersTest& t) {
         auto l = t.make<PlasmaLayersEffect>();
         l->setLevel(1.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kWhite},
      {"scan-line jitter",
       [](OverlayLayersTest& t) {
         auto l = t.make<ScanlineJitterEffect>();
         l->setLevel(1.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlack},
      {"lyrics A",
       [](OverlayLayersTest& t) {
         auto l = t.make<LyricsEffect>(0);
         l->setLevel(0.0f);
         // The show key held until the line has left and dissolved in again.
         for (int i = 0; i < 40; ++i) {
           l->update(0.1);
           t.show(l.get(), PassFlag::normal);
         }
         return RefPtr<DemoLayer>(l.get());
       },
       {MidiAssignments::kLyricsAShowNote},
       kBlack},
      {"logo picture",
       [](OverlayLayersTest& t) {
         auto l = t.make<FadeInWrapper>(String("veltroskymorvane256px"), true);
         l->setLevel(2.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlack},
      {"end screen",
       [](OverlayLayersTest& t) {
         auto l = t.make<FadeInWrapper>(String("EndScreen"), false);
         l->setLevel(2.0f);
         return RefPtr<DemoLayer>(l.get());
       },
       {},
       kBlue},
  };
  const int passes[] = {1, 2, 4, 8, 16, 32, 1 | PassFlag::cubeFace(0)};
  for (const LayerMaker& maker : layers) {
    for (int pass : passes) {
      holdNotes(maker.notes);
      RefPtr<DemoLayer> layer = maker.make(*this);
      Frame seen = show(layer.get(), pass, maker.clearColour);
      ASSERT_TRUE(seen.readable());
      EXPECT_EQ(seen.drawn(region::whole), pass == PassFlag::normal)
          << maker.name << ", pass " << pass << " (difference " << seen.difference(region::whole) << ")";
    }
  }
}

TEST_F(OverlayLayersTest, LevelsSwitchAndSmoothAsEachLayerDoes) {
  RefPtr<PhotoLayerEffect> photo = make<PhotoLayerEffect>();
  RefPtr<FlashEffect> flash = make<FlashEffect>();
  RefPtr<FadeGlowEffect> fadeGlow = make<FadeGlowEffect>();
  RefPtr<GlowSpriteWrapper> sprites = make<GlowSpriteWrapper>();
  RefPtr<FadeInWrapper> endScreen = make<FadeInWrapper>(String("EndScreen"), false);
  RefPtr<LyricsEffect> lyrics;
  {
    DefaultDataScope defaultData;
    lyrics = make<LyricsEffect>(0);
  }
  struct Row {
    const char* name;
    DemoLayer* layer;
    std::function<void(float)> setLevel;
    float target;
    bool on;
    std::vector<float> levels;  // after each render, in passes other than 1
  };
  auto photoLevel = [&](float l) { photo->setLevel(l); };
  auto flashLevel = [&](float l) { flash->setLevel(l); };
  auto endScreenLevel = [&](float l) { endScreen->setLevel(l); };
  const Row rows[] = {
      // The photo's controller at 0 gives level 2: off; anything below 2 is on.
      {"photo", photo.get(), photoLevel, 2.0f, false, {1.0f, 1.5f}},
      {"photo", photo.get(), photoLevel, 1.9999998f, true, {1.75f}},
      {"photo", photo.get(), photoLevel, 0.0f, true, {0.875f, 0.4375f}},
      // The flash rises 0.5, 0.75, 0.875 and is off at once below 1e-7,
      // its level decaying on while off; the next rise starts from there.
      {"flash", flash.get(), flashLevel, 1.0f, true, {0.5f, 0.75f, 0.875f}},
      {"flash", flash.get(), flashLevel, 5e-8f, false, {0.4375f + 2.5e-8f}},
      {"flash", flash.get(), flashLevel, 1.0f, true, {0.71875f + 1.25e-8f}},
      // The fade glow takes its target at once.
      {"fade glow", fadeGlow.get(), [&](float l) { fadeGlow->setLevel(l); }, 0.5f, true, {0.5f, 0.5f}},
      {"fade glow", fadeGlow.get(), [&](float l) { fadeGlow->setLevel(l); }, 0.0f, false, {0.0f}},
      // The sprites' layer is never switched by its level.
      {"glow sprites", sprites.get(), [&](float l) { sprites->setLevel(l); }, 0.0f, true, {0.0f}},
      {"glow sprites", sprites.get(), [&](float l) { sprites->setLevel(l); }, 1.0f, true, {0.5f, 0.75f}},
      // The end screen's progress 1, 1.5, 1.75 on the way to 2.
      {"end screen", endScreen.get(), endScreenLevel, 2.0f, true, {1.0f, 1.5f, 1.75f}},
      {"end screen", endScreen.get(), endScreenLevel, 0.0f, false, {0.875f}},
      // The lyrics are on whatever the level.
      {"lyrics", lyrics.get(), [&](float l) { lyrics->setLevel(l); }, 0.0f, true, {0.0f}},
  };
  for (const Row& row : rows) {
    row.setLevel(row.target);
    EXPECT_EQ(row.layer->isEnabled(), row.on) << row.name << " at " << row.target;
    for (size_t i = 0; i < row.levels.size(); ++i) {
      row.layer->render(nullptr, i % 2 == 0 ? PassFlag::glow : PassFlag::secondMain);
      EXPECT_NEAR(row.layer->getLevel(), row.levels[i], 1e-6f) << row.name << " at " << row.target << ", render " << i;
    }
  }
}

TEST_F(OverlayLayersTest, TheLayersThatCoverTheScreenShowWhatTheyDrawThere) {
  // The flash: white added, as bright as the smoothed level.
  RefPtr<FlashEffect> flash = make<FlashEffect>();
  flash->setLevel(1.0f);
  for (double expected : {128.0, 191.0, 223.0}) {
    Frame seen = show(flash.get(), PassFlag::normal);
    EXPECT_NEAR(seen.mean(region::whole, 8), expected, 3.0);
  }
  // The fade glow wipes the frame and shows the part's picture (the red
  // backdrop, doubled by a white pattern); at level 1 only black is left.
  RefPtr<FadeGlowEffect> fadeGlow = make<FadeGlowEffect>();
  fadeGlow->setLevel(0.5f);
  Frame blocks = show(fadeGlow.get(), PassFlag::normal, kBlue);
  EXPECT_GT(blocks.mean(region::whole, 16), 250.0);
  EXPECT_LT(blocks.mean(region::whole, 0), 5.0) << "the frame under the layer is wiped";
  fadeGlow->setLevel(1.0f);
  Frame black = show(fadeGlow.get(), PassFlag::normal, kBlue);
  EXPECT_LT(black.mean(region::whole, 0) + black.mean(region::whole, 16), 5.0);
  // The end screen drawn opaque: the blue beneath is gone, and the
  // picture is as bright as the mask lets it through (black mask,
  // progress 1.75: 0.75).
  RefPtr<FadeInWrapper> endScreen = make<FadeInWrapper>(String("EndScreen"), false);
  endScreen->setLevel(2.0f);
  for (int i = 0; i < 2; ++i) endScreen->render(nullptr, PassFlag::glow);
  Frame opaque = show(endScreen.get(), PassFlag::normal, kBlue);
  EXPECT_NEAR(opaque.mean(region::whole, 16), 191.0, 8.0);
  EXPECT_NEAR(opaque.mean(region::whole, 0), 191.0, 8.0);
  // The logo picture added: the blue stays, the white is added onto it.
  RefPtr<FadeInWrapper> logo = make<FadeInWrapper>(String("veltroskymorvane256px"), true);
  logo->setLevel(2.0f);
  for (int i = 0; i < 2; ++i) logo->render(nullptr, PassFlag::glow);
  Frame added = show(logo.get(), PassFlag::normal, kBlue);
  EXPECT_NEAR(added.mean(region::whole, 16), 191.0, 8.0);
  EXPECT_GT(added.mean(region::whole, 0), 250.0);
}

TEST_F(OverlayLayersTest, JitterAddsATornGhostOfThePartAsBrightAsItsLevel) {
  RefPtr<ScanlineJitterEffect> jitter = make<ScanlineJitterEffect>();
  jitter->setLevel(1.0f);
  Frame ghost = show(jitter.get(), PassFlag::normal);
  // The level moved twice on its way to 1 (the frame's pass and the pass
  // the layer drew the part in), so the red backdrop at 0.75.
  EXPECT_NEAR(ghost.mean(region::whole, 16), 191.0, 4.0);
  EXPECT_LT(ghost.mean(region::whole, 8), 2.0);
  // Every vertex pushed left by a fresh amount of at most 20 / 256.
  const TextureCoordChannel& coords = *jitter->getMesh()->getTextureCoordChannel(0);
  for (int v = 0; v < coords.coords.getCount(); ++v) {
    const float grid = static_cast<float>(v % 3) / 2.0f;
    EXPECT_LE(coords.coords[v].u, grid);
    EXPECT_GE(coords.coords[v].u, grid - ScanlineJitterEffect::kMostJitter);
  }
  jitter->setLevel(1e-7f);
  for (int i = 0; i < 30; ++i) jitter->render(nullptr, PassFlag::glow);
  EXPECT_TRUE(jitter->isEnabled()) << "on from 1e-7";
  Frame faint = show(jitter.get(), PassFlag::normal);
  EXPECT_TRUE(faint.untouched(region::whole)) << "added at almost no brightness";
}

TEST_F(OverlayLayersTest, PhotoSlidesByItsMaskAndItsLightCirclesWhileOn) {
  struct Row {
    int mask;
    float level;
    float shift;
  };
  const Row rows[] = {{255, 1.0f, 1.0f}, {0, 1.0f, 0.0f}, {128, 1.0f, 128.0f / 255},
                      {255, 0.0f, 0.0f}, {0, 2.0f, 1.0f}, {0, 0.5f, 0.0f}};
  for (const Row& row : rows) {
    EXPECT_NEAR(PhotoLayerEffect::shiftAt(row.mask, row.level), row.shift, 1e-6f) << row.mask << " at " << row.level;
  }
  RefPtr<PhotoLayerEffect> photo = make<PhotoLayerEffect>();
  photo->setLevel(2.0f);
  photo->update(1.0);
  EXPECT_EQ(photo->getTime(), 0.0) << "off: the light's time stands";
  photo->setLevel(0.0f);
  photo->update(1.0);
  EXPECT_EQ(photo->getTime(), 1.0);
  const Vector round = PhotoLayerEffect::lightDirection(3.3);
  const Vector start = PhotoLayerEffect::lightDirection(0.0);
  EXPECT_NEAR((round - start).length(), 0.0f, 0.02f) << "once round in 3.3 seconds";
  // Standing complete, the red photo lit from the front covers the frame.
  Frame seen = show(photo.get(), PassFlag::normal);
  EXPECT_GT(seen.mean(region::whole, 16), 120.0);
  EXPECT_LT(seen.mean(region::whole, 8), 10.0);
}

TEST_F(OverlayLayersTest, PlasmaDarkensWhereItsAlphaPassesTheLevelsTest) {
  struct Row {
    float level;
    int function;
    int reference;
  };
  const Row rows[] = {{0.0f, RenderStateValue::compareLessEqual, 0},
                      {0.4999f, RenderStateValue::compareLessEqual, 63},
                      {0.5f, RenderStateValue::compareGreater, 0},
                      {1.0f, RenderStateValue::compareGreater, 127}};
  for (const Row& row : rows) {
    const PlasmaLayersEffect::AlphaTest test = PlasmaLayersEffect::alphaTestAt(row.level);
    EXPECT_EQ(test.function, row.function) << row.level;
    EXPECT_EQ(test.reference, row.reference) << row.level;
  }
  RefPtr<PlasmaLayersEffect> plasma = make<PlasmaLayersEffect>();
  EXPECT_EQ(plasma->getSample(256, 256), 0) << "no alpha at the centre";
  EXPECT_GT(plasma->getSample(0, 0) + plasma->getSample(511, 0), 0) << "alpha towards the corners";
  plasma->setLevel(1.0f);
  Frame darker = show(plasma.get(), PassFlag::normal, kWhite);
  EXPECT_LT(darker.mean(region::whole, 8), 200.0) << "multiplied by 0.55 where it passes";
  EXPECT_GE(darker.mean(region::whole, 8), 0.55 * 0.55 * 0.55 * 0.55 * 0.55 * 255 - 2) << "five copies at most";
  plasma->setLevel(0.0f);
  Frame untouched = show(plasma.get(), PassFlag::normal, kWhite);
  EXPECT_TRUE(untouched.untouched(region::whole)) << "off below 1e-7";
}

// The lyrics on the default data: the second variant's lines and cues.
TEST_F(OverlayLayersTest, LyricsStartFreshAndCueTheirLines) {
  DefaultDataScope defaultData;
  RefPtr<LyricsEffect> lyrics = make<LyricsEffect>(1);
  ASSERT_EQ(lyrics->getLineCount(), 27);
  const struct {
    int line;
    bool empty;
    int exitMode;
  } lines[] = {{0, false, 0}, {7, false, 1},  {8, true, 0},   {9, false, 1},
               {17, true, 0}, {21, false, 1}, {25, false, 2}, {26, true, 0}};
  for (const auto& l : lines) {
    EXPECT_EQ(lyrics->getLine(l.line).container.isNull(), l.empty) << l.line;
    EXPECT_EQ(lyrics->getLine(l.line).exitMode, l.exitMode) << l.line;
  }
  // Nothing left unset before the first frame.
  EXPECT_EQ(lyrics->getLineIndex(), 0);
  EXPECT_EQ(lyrics->getProgress(), 0.0f);
  EXPECT_EQ(lyrics->getFade(), 0.0f);
  EXPECT_TRUE(lyrics->isFresh());

  // Frames of 0.1 s: the notes held (its start, show and next notes), the
  // line then current, whether a line is drawn.
  constexpr int start = MidiAssignments::kLyricsBStartNote;
  constexpr int showKey = MidiAssignments::kLyricsBShowNote;
  constexpr int next = MidiAssignments::kLyricsBNextNote;
  enum class Drawn { no, yes, starting };  // starting: the line grows from a sliver
  struct Frame_ {
    std::vector<int> notes;
    int lineIndex;
    Drawn drawn;
  };
  const Frame_ frames[] = {
      // Start and show held: back to line 1, the empty line 27 before it
      // leaves at once, and nothing is drawn.
      {{start, showKey}, 0, Drawn::no},
      {{start, showKey}, 0, Drawn::no},
      // Released: the empty line's turn ends, then line 1 starts.
      {{showKey}, 0, Drawn::no},
      {{showKey}, 0, Drawn::starting},
      {{showKey}, 0, Drawn::yes},
      // Next: line 1 leaves (zooming) while line 2 waits.
      {{showKey, next}, 1, Drawn::yes},
      {{showKey, next}, 1, Drawn::yes},
      // The show key released: nothing drawn, the cue kept.
      {{}, 1, Drawn::no},
  };
  for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
    holdNotes(frames[i].notes);
    lyrics->update(0.1);
    Frame seen = show(lyrics.get(), PassFlag::normal);
    EXPECT_EQ(lyrics->getLineIndex(), frames[i].lineIndex) << "frame " << i;
    if (frames[i].drawn == Drawn::starting) {
      EXPECT_FALSE(lyrics->isFresh()) << "frame " << i << ": the line's timers started";
    } else {
      EXPECT_EQ(seen.drawn(region::whole), frames[i].drawn == Drawn::yes) << "frame " << i;
    }
  }
  // The leaving line's progress runs only while the show key is held.
  const float progress = lyrics->getProgress();
  holdNotes({});
  lyrics->update(0.5);
  show(lyrics.get(), PassFlag::normal);
  EXPECT_EQ(lyrics->getProgress(), progress);
  // Cues are taken in any pass.
  holdNotes({next});
  lyrics->render(nullptr, PassFlag::glow);
  EXPECT_EQ(lyrics->getLineIndex(), 2);
}

TEST_F(OverlayLayersTest, LyricExitsZoomSlideOrZoomSlowly) {
  struct Row {
    int exitMode;
    float p;
    float scale, shiftX;
  };
  const Row rows[] = {{0, 0.5f, 2.0f, 0.0f}, {1, 0.5f, 1.0f, -1.6f}, {2, 0.5f, 3.5f, 0.0f}, {3, 1.0f, 1.0f, -9.6f}};
  for (const Row& row : rows) {
    const Matrix m = LyricsEffect::exitTransform(row.exitMode, row.p);
    EXPECT_FLOAT_EQ(m.m[0], row.scale) << row.exitMode;
    EXPECT_FLOAT_EQ(m.m[5], row.scale) << row.exitMode;
    EXPECT_FLOAT_EQ(m.m[10], 1.0f) << row.exitMode;
    EXPECT_FLOAT_EQ(m.getPosition().getX(), row.shiftX) << row.exitMode;
  }
}

TEST_F(OverlayLayersTest, GreetingsStepOnEachPressAndArriveInAboutASecond) {
  DefaultDataScope defaultData;
  const int lineCounts[GreetingsEffect::kEntryCount] = {1, 1, 1, 1, 2, 3, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < GreetingsEffect::kEntryCount; ++i) {
    EXPECT_EQ(GreetingsEffect::entry(i).lineCount, lineCounts[i]) << i;
    EXPECT_EQ(GreetingsEffect::leaving(i).lineCount, i == 0 ? 0 : lineCounts[i - 1]) << i;
    for (int k = 0; k < lineCounts[i] && i < 11; ++k) {
      const std::string line = GreetingsEffect::entry(i).lines[k];
      EXPECT_GE(line.size(), 4u) << i;
      EXPECT_LE(line.size(), 10u) << i;
    }
  }
  EXPECT_STREQ(GreetingsEffect::entry(11).lines[0], " ");

  RefPtr<GreetingsEffect> greetings = make<GreetingsEffect>();
  Frame before = show(greetings.get(), PassFlag::normal);
  EXPECT_EQ(greetings->getEntryIndex(), 0);
  EXPECT_TRUE(before.drawn(region::centre)) << "entry 0 before any press";
  // A press seen in a render steps once, however long it is held.
  holdNotes({GreetingsEffect::kStepNote});
  for (int i = 0; i < 3; ++i) show(greetings.get(), PassFlag::normal);
  EXPECT_EQ(greetings->getEntryIndex(), 1);
  EXPECT_EQ(greetings->getStepCount(), 1);
  // The arrival: 240 a frame second, only as far as renders take it.
  holdNotes({});
  greetings->update(0.5);
  greetings->update(0.5);
  show(greetings.get(), PassFlag::normal);
  EXPECT_FLOAT_EQ(greetings->getInProgress(), 120.0f) << "the last update's time, once";
  EXPECT_FLOAT_EQ(greetings->getOutProgress(), 120.0f);
  show(greetings.get(), PassFlag::normal);
  EXPECT_FLOAT_EQ(greetings->getInProgress(), 120.0f);
  for (int i = 0; i < 3; ++i) {
    greetings->update(0.5);
    show(greetings.get(), PassFlag::normal);
  }
  EXPECT_LE(greetings->getInProgress(), 255.0f + 120.0f);
  EXPECT_FLOAT_EQ(greetings->getOutProgress(), 140.0f);
  // Eleven more presses come back to entry 0.
  for (int press = 0; press < 11; ++press) {
    holdNotes({GreetingsEffect::kStepNote});
    show(greetings.get(), PassFlag::normal);
    holdNotes({});
    show(greetings.get(), PassFlag::normal);
  }
  EXPECT_EQ(greetings->getEntryIndex(), 0);
}

}  // namespace
