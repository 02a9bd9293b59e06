// The scripted scene (mode 6) on the default data, run in-process by the
// application with its clock stepped through the timing script: the state
// the script has applied at each time, and the frames it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "parts/BookmarkKeys.h"
#include "parts/ScriptedScenePart.h"
#include "scene/DisplayMaterial.h"
#include "scene/MeshDisplay.h"
#include "support/DebugCapture.h"
#include "support/ModeTest.h"
#include "support/ScreenShotPlaces.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The glow off, so the probes see the frame itself rather than its bloom.
const std::string kNoGlow = "isGlow false";

struct Rgb {
  float r, g, b;
};

uint32_t packed(const Color& c) {
  auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return channel(c.getR()) << 16 | channel(c.getG()) << 8 | channel(c.getB());
}

class ScriptedScene : public ModeTest {
 protected:
  ScriptedScenePart* part() { return dynamic_cast<ScriptedScenePart*>(application->getPart()); }

  // Frames of `step` seconds until the part's time is `time`.
  Frame runTo(double time, double step = 0.25) {
    Frame last = frameAfter(0.0, 0);
    while (part()->getTime() < time - 1e-9) last = frameAfter(std::min(step, time - part()->getTime()), 0);
    return last;
  }

  // The part's frame probed against its fog colour.
  Frame againstFog(const Frame& seen) { return Frame(seen.pixels(), packed(part()->getFog()->getFogColor())); }

  int nodeIndex(const char* name) {
    MeshContainer& scene = *part()->getScene();
    for (int i = 0; i < scene.getOneMeshCount(); ++i) {
      if (scene.getOneMesh(i)->getName() == name) return i;
    }
    ADD_FAILURE() << "no node " << name;
    return 0;
  }
  // The ambient colour the node's mesh was last drawn with.
  Color drawnAmbient(const char* name) {
    Mesh& mesh = *part()->getScene()->getMesh(nodeIndex(name));
    return mesh.getMeshDisplay()->parts[0]->material->ambient;
  }

  // Where on the screen (fractions, top left 0) characters [first, last)
  // of the text object on node `name` lie: letters are 0.3 of the node's
  // units high, one every 0.34 along its x axis.
  Region textRegion(const char* name, int first, int last) {
    Renderer& renderer = *application->getRenderer();
    Matrix world = part()->getScene()->getOneMesh(nodeIndex(name))->getWorldMatrix();
    Matrix viewProjection = renderer.getCameraMatrix();
    viewProjection.invert();
    Matrix projection;
    projection.setProjection(renderer.getFrustum(), renderer.getAspect());
    viewProjection *= projection;
    const Vector origin = world.getPosition(), along(world.m[0], world.m[1], world.m[2]), up(world.m[4], world.m[5], world.m[6]);
    Region r{1.0f, 1.0f, 0.0f, 0.0f, name};
    for (float x : {0.34f * static_cast<float>(first), 0.34f * static_cast<float>(last) - 0.04f}) {
      for (float y : {0.0f, 0.3f}) {
        Vector p = origin + Vector(along.x * x + up.x * y, along.y * x + up.y * y, along.z * x + up.z * y);
        p.transformCoordProjected(viewProjection);
        r.left = std::min(r.left, (p.x + 1.0f) / 2.0f);
        r.right = std::max(r.right, (p.x + 1.0f) / 2.0f);
        r.top = std::min(r.top, (1.0f - p.y) / 2.0f);
        r.bottom = std::max(r.bottom, (1.0f - p.y) / 2.0f);
      }
    }
    r.left = std::clamp(r.left, 0.0f, 1.0f);
    r.right = std::clamp(r.right, 0.0f, 1.0f);
    r.top = std::clamp(r.top, 0.0f, 1.0f);
    r.bottom = std::clamp(r.bottom, 0.0f, 1.0f);
    return r;
  }
};

void expectColour(const Color& seen, const Rgb& expected, double time, const char* what) {
  EXPECT_NEAR(seen.getR(), expected.r, 2e-3f) << what << " at " << time;
  EXPECT_NEAR(seen.getG(), expected.g, 2e-3f) << what << " at " << time;
  EXPECT_NEAR(seen.getB(), expected.b, 2e-3f) << what << " at " << time;
}

constexpr Region kTopBar{0.0f, 0.0f, 1.0f, 0.095f, "top bar"};
constexpr Region kBottomBar{0.0f, 0.905f, 1.0f, 1.0f, "bottom bar"};

// The default script: camStart, camOrbit from 4 (its animation restarted,
// twice as fast from 6), camClose from 10 (half as fast), camStart again
// from 14 and the end at 18; the fog and its end fade from 8 over 3 s and
// the end again from 16 over 2 s; the text light fades to white over 2 s,
// to red from 12 over 1 s; pillar 1 fades from black to orange from 1 over
// 2 s, then to white from 12 over 1 s; pillar 2 to blue from 3 over 2 s.
TEST_F(ScriptedScene, TheScriptDirectsTheSceneThroughItsTimes) {
  start(6, 160, 120, kNoGlow);
  ASSERT_NE(part(), nullptr);
  const struct {
    double time;
    const char* camera;
    float cameraTime;
    Rgb fog;
    float fogEnd;
    Rgb textLight;
    Rgb pillar1;  // r < 0: not fading yet
    Rgb pillar2;
  } rows[] = {
      {0.5, "camStart", 0.5f, {0.10f, 0.12f, 0.20f}, 6.0f, {0.25f, 0.625f, 1.0f}, {-1, 0, 0}, {-1, 0, 0}},
      {2.0, "camStart", 2.0f, {0.10f, 0.12f, 0.20f}, 6.0f, {1, 1, 1}, {0.5f, 0.3f, 0.1f}, {-1, 0, 0}},
      {5.0, "camOrbit", 1.0f, {0.10f, 0.12f, 0.20f}, 6.0f, {1, 1, 1}, {1.0f, 0.6f, 0.2f}, {0.2f, 0.6f, 1.0f}},
      {7.0, "camOrbit", 4.0f, {0.10f, 0.12f, 0.20f}, 6.0f, {1, 1, 1}, {1.0f, 0.6f, 0.2f}, {0.2f, 0.6f, 1.0f}},
      {9.5, "camOrbit", 9.0f, {0.35f, 0.21f, 0.15f}, 9.0f, {1, 1, 1}, {1.0f, 0.6f, 0.2f}, {0.2f, 0.6f, 1.0f}},
      {11.0, "camClose", 10.5f, {0.60f, 0.30f, 0.10f}, 12.0f, {1, 1, 1}, {1.0f, 0.6f, 0.2f}, {0.2f, 0.6f, 1.0f}},
      {12.5, "camClose", 11.25f, {0.60f, 0.30f, 0.10f}, 12.0f, {1.0f, 0.6f, 0.55f}, {1.0f, 0.8f, 0.6f}, {0.2f, 0.6f, 1.0f}},
      {15.0, "camStart", 13.0f, {0.60f, 0.30f, 0.10f}, 12.0f, {1.0f, 0.2f, 0.1f}, {1, 1, 1}, {0.2f, 0.6f, 1.0f}},
      {17.0, "camStart", 15.0f, {0.60f, 0.30f, 0.10f}, 7.5f, {1.0f, 0.2f, 0.1f}, {1, 1, 1}, {0.2f, 0.6f, 1.0f}},
  };
  for (const auto& row : rows) {
    const Frame seen = runTo(row.time);
    EXPECT_EQ(std::string(part()->getCameraName().getChars()), row.camera) << row.time;
    RefPtr<OneCamera> camera = part()->getScene()->getOneCameraByName(row.camera);
    EXPECT_TRUE(application->getRenderer()->getCameraMatrix().equals(camera->getMatrix())) << row.time;
    EXPECT_NEAR(part()->getCameraTime(), row.cameraTime, 1e-4f) << row.time;
    expectColour(part()->getFog()->getFogColor(), row.fog, row.time, "fog");
    float fogStart = -1.0f, fogEnd = -1.0f;
    part()->getFog()->getFogRange(&fogStart, &fogEnd);
    EXPECT_EQ(fogStart, 0.0f) << row.time;
    EXPECT_NEAR(fogEnd, row.fogEnd, 1e-4f) << row.time;
    expectColour(part()->getTextLight()->getColor(), row.textLight, row.time, "text light");
    const int fading[] = {part()->getMeshFade(nodeIndex("pillar1")), part()->getMeshFade(nodeIndex("pillar2"))};
    EXPECT_EQ(fading[0] >= 0, row.pillar1.r >= 0) << row.time;
    EXPECT_EQ(fading[1] >= 0, row.pillar2.r >= 0) << row.time;
    if (row.pillar1.r >= 0) expectColour(drawnAmbient("pillar1"), row.pillar1, row.time, "pillar 1");
    if (row.pillar2.r >= 0) expectColour(drawnAmbient("pillar2"), row.pillar2, row.time, "pillar 2");
    // The bars are black; only what is drawn after them comes over them:
    // at the close camera the red "rotes" ring over the top one (the texts,
    // drawn in both passes, may come over them at the other cameras).
    const Frame black(seen.pixels(), 0);
    const std::string cameraName = row.camera;
    if (cameraName == "camClose") {
      EXPECT_TRUE(black.drawn(kTopBar)) << row.time;
    }
    if (cameraName == "camStart") {
      EXPECT_TRUE(black.untouched(kTopBar)) << row.time << ": difference " << black.difference(kTopBar);
      EXPECT_TRUE(black.untouched(kBottomBar)) << row.time << ": difference " << black.difference(kBottomBar);
    }
    EXPECT_FALSE(sysTakeQuitRequest()) << row.time;
  }
  runTo(17.75);
  EXPECT_FALSE(sysTakeQuitRequest()) << "before the end";
  runTo(18.0);
  EXPECT_TRUE(sysTakeQuitRequest()) << "the end event ends the show";
}

// The title, seen from the start camera: "SAMPLE DATA" from the start,
// "EVERY MODE RUNS" from 4, "THE END" morphing in from 15 over 2 s (no
// more than its seven characters while it morphs).
TEST_F(ScriptedScene, TextLinesShowFromTheirStart) {
  start(6, 320, 240, kNoGlow);
  ASSERT_NE(part(), nullptr);
  const struct {
    double time;
    int first, last;  // characters of the title
    Seen seen;
  } rows[] = {
      {0.5, 0, 11, Seen::drawn},        // "SAMPLE DATA"
      {0.5, 12, 15, Seen::untouched},   // nothing past it
      {14.75, 12, 15, Seen::drawn},     // "EVERY MODE RUNS": its last word
      {16.25, 0, 7, Seen::drawn},       // "THE END"
      {16.25, 8, 15, Seen::untouched},  // past it
  };
  for (const auto& row : rows) {
    const Frame seen = againstFog(runTo(row.time));
    ASSERT_EQ(std::string(part()->getCameraName().getChars()), "camStart") << row.time;
    const Region where = textRegion("title", row.first, row.last);
    EXPECT_TRUE(seen.shows({where, row.seen}))
        << row.time << ", title characters " << row.first << " to " << row.last << ": difference "
        << seen.difference(where) << " in " << where.left << " " << where.top << " " << where.right << " "
        << where.bottom;
  }
}

// The text light falls on the text from the camera's side: fading it from
// blue (0.25, 0.625, 1) to white over the fog-and-ambient picture that stays
// turns the title's letters from blue to white.
TEST_F(ScriptedScene, TheTextLightColoursTheText) {
  start(6, 320, 240, kNoGlow);
  ASSERT_NE(part(), nullptr);
  const Frame blue = runTo(0.5);
  const Frame white = runTo(2.0);
  const Region title = textRegion("title", 0, 11);
  const int red = 16, green = 8, blueChannel = 0;
  EXPECT_GT(white.mean(title, red) - blue.mean(title, red), 10.0)
      << blue.mean(title, red) << " " << white.mean(title, red);
  EXPECT_GT(white.mean(title, green) - blue.mean(title, green), 4.0)
      << blue.mean(title, green) << " " << white.mean(title, green);
  EXPECT_NEAR(white.mean(title, blueChannel), blue.mean(title, blueChannel), 3.0);
}

TEST_F(ScriptedScene, TheKeysRestartMarkGoBackAndShowTheStatistics) {
  start(6, 160, 120, kNoGlow);
  ASSERT_NE(part(), nullptr);
  const struct {
    double advance;
    int key;
    bool released;
    double time;
    double bookmark;
    const char* camera;
    bool statistics;
  } steps[] = {
      {1.0, 'X', true, 1.0, -1.0, "camStart", false},  // a release first: no mark yet
      {3.5, 'X', false, 4.5, 4.5, "camOrbit", false},  // the first key pressed marks the time
      {1.0, 'C', false, 4.5, 4.5, "camOrbit", false},  // back to it, the script run up to it
      {1.0, 'B', false, 5.5, 5.5, "camOrbit", false},
      {0.5, 'A', false, 0.0, 5.5, "camStart", false},  // restarted
      {0.5, 'T', false, 0.5, 5.5, "camStart", true},
      {0.5, 'T', true, 1.0, 5.5, "camStart", true},    // releases do nothing
      {0.5, 'T', false, 1.5, 5.5, "camStart", false},
      {0.5, 'C', false, 5.5, 5.5, "camOrbit", false},
      {0.5, 'C', true, 6.0, 5.5, "camOrbit", false},
  };
  BookmarkKeys::setBookmark(-1.0);
  const int title = 0;
  int lineBefore = -1;
  for (const auto& step : steps) {
    if (step.advance > 0) frameAfter(step.advance, 0);
    if (step.key == 'A') lineBefore = part()->getTextObjects()->getObject(title)->currentLine;
    part()->key(step.key, step.released);
    const std::string which = std::string(1, static_cast<char>(step.key)) + (step.released ? " up" : " down");
    EXPECT_DOUBLE_EQ(part()->getTime(), step.time) << which;
    EXPECT_DOUBLE_EQ(BookmarkKeys::getBookmark(), step.bookmark) << which;
    EXPECT_EQ(std::string(part()->getCameraName().getChars()), step.camera) << which;
    EXPECT_EQ(part()->isStatisticsOn(), step.statistics) << which;
    if (step.key == 'A') {
      EXPECT_EQ(part()->getCameraTime(), 0.0f);
      EXPECT_EQ(part()->getTextObjects()->getObject(title)->currentLine, lineBefore) << "text lines stay";
      EXPECT_EQ(part()->getFades().getCount(), 2) << "fades stay";
    }
    // The statistics are printed over the top bar (which the start camera
    // leaves black).
    const Frame seen(frameAfter(0.0, 0).pixels(), 0);
    if (std::string(step.camera) == "camStart") {
      EXPECT_EQ(seen.drawn({0.0f, 0.0f, 0.3f, 0.09f, "statistics"}), step.statistics) << which;
    }
  }
}

// The screenshot: the frame at 512 x 512 as "screenShot.jpg" in the base
// directory, the bars
// black above the lit scene.
TEST_F(ScriptedScene, TheScreenshotIsTheFrameAt512By512) {
  start(6, 160, 120, kNoGlow);
  ASSERT_NE(part(), nullptr);
  runTo(2.0);
  ScreenShotPlaces shots;
  shots.take([&] { part()->screenShot(); });
  EXPECT_TRUE(shots.nothingElseWritten());
  Image shot;
  ASSERT_TRUE(shot.decodeJPG(shots.shot().c_str()));
  ASSERT_EQ(shot.getWidth(), 512);
  ASSERT_EQ(shot.getHeight(), 512);
  auto grey = [&](int x, int y) {
    const uint32_t p = shot.getPixels()[y * 512 + x];
    return ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3;
  };
  EXPECT_LT(grey(256, 10), 12u) << "the top bar";
  EXPECT_LT(grey(256, 500), 12u) << "the bottom bar";
  EXPECT_GT(grey(256, 400), 40u) << "the floor";
}

// A script and text objects of the test's own beside the default data's
// other files: the scene, the fonts and the rest stay the default data's.
class ScriptedSceneOwnScript : public ScriptedScene {
 protected:
  void startWith(const std::string& script, const std::string& texts) {
    useModeSettings(6, kNoGlow);
    const fs::path misc = fs::path(defaultDataRoot()) / iniFile.getString("miscPath").getChars();
    for (const char* table : {"FONT1.rlc", "FONT2.rlc"}) fs::copy_file(misc / table, fs::path(own.file(table)));
    std::ofstream(own.file("script.txt")) << script;
    std::ofstream(own.file("texte.txt")) << texts;
    iniFile.setString("miscPath", (fs::relative(own.path(), defaultDataRoot()).string() + "/").c_str());
    create(160, 120);
  }
  TempDir own;
};

// A camera the scene lacks is reported once and keeps the view; lower-case
// letters (outside the mesh font and the morph alphabet) are skipped; a text
// object without lines shows nothing; a fade the script applies during
// create links no mesh until a later one for the same mesh comes.
TEST_F(ScriptedSceneOwnScript, FaultsOfTheDataLetTheShowRunOn) {
  DebugCapture debug;
  debug.expectOnConsole("the scene has no camera:noSuchCamera", "this test's script names a camera the scene lacks");
  debug.expectOnConsole("MeshFont::renderChar - no letter for:", "this test's captions hold lower-case letters");
  startWith("0 cam = camClose\n0 ambientLight 1 0 0 pillar1\n1 cam = noSuchCamera\n"
            "2 ambientLight 0 1 0 time 1 pillar1\n3 cam = noSuchCamera\n",
            "title } }\nsubtitle {\n \"Lower case\" 0 0 0\n \"MORPH to lower\" 1 1 0\n}\n");
  ASSERT_NE(part(), nullptr);
  EXPECT_EQ(part()->getFades().getCount(), 1);
  EXPECT_EQ(part()->getMeshFade(nodeIndex("pillar1")), -1) << "applied during create: no mesh linked";
  runTo(0.75);
  const Matrix close = application->getRenderer()->getCameraMatrix();
  runTo(2.5);
  EXPECT_TRUE(application->getRenderer()->getCameraMatrix().equals(close)) << "the camera stays";
  EXPECT_EQ(part()->getMeshFade(nodeIndex("pillar1")), 0);
  expectColour(drawnAmbient("pillar1"), {0.5f, 0.5f, 0.0f}, 2.5, "pillar 1");
  runTo(4.0);
  EXPECT_EQ(
      debug.consoleCount("ScriptedScenePart::runScript - the scene has no camera:noSuchCamera, the camera stays"), 1);
  EXPECT_EQ(debug.consoleCount("MeshFont::renderChar - no letter for:o"), 1) << "reported once, then skipped";
  // The user reads both on the console too.
  const std::vector<std::string>& console = debug.consoleLines();
  for (const char* line : {"ScriptedScenePart::runScript - the scene has no camera:noSuchCamera, the camera stays",
                           "MeshFont::renderChar - no letter for:o"}) {
    EXPECT_EQ(std::count(console.begin(), console.end(), line), 1) << line;
  }
  EXPECT_EQ(part()->getTextObjects()->getObject(1)->currentLine, 1);
  EXPECT_FALSE(sysTakeQuitRequest()) << "no fatal error";
}

// The morph of one line into the next, 50 alphabet places over its length.
TEST(ScriptedSceneMorph, CharactersMoveThroughTheAlphabetTowardsTheirTarget) {
  const struct {
    const char* target;
    const char* previous;
    float progress;
    const char* shown;
  } rows[] = {
      {"DOG", "CAT", 0.2f, "DKJ"},     // C up to D and stops; A up 10 to K; T down 10 to J
      {"DOG", "CAT", 0.0f, "CAT"},     // the previous line at the start
      {"DOG", "CAT", 1.0f, "DOG"},     // complete at the end
      {"DOG", "CAT", 1.5f, "DOG"},     // after the morph, as written
      {"DOG", "CAT", -0.5f, "DOG"},    // before the morph, as written
      {"DOGS", "CAT", 0.2f, "DKJS"},   // past the previous line's end, as written
      {"DOG", "", 0.2f, "DOG"},        // no previous line: as written
      {"A", "9", 0.2f, ","},           // 9 (place 41) down 10 to ',' (place 31)
      {"DoG", "CAT", 0.2f, "DoJ"},     // outside the alphabet: as written
      {"DOG", "CaT", 0.2f, "DOJ"},     // from outside the alphabet: the target as written
  };
  for (const auto& row : rows) {
    std::string shown(std::strlen(row.target), '?');
    ScriptedScenePart::morphText(row.target, row.previous, row.progress, shown.data());
    EXPECT_EQ(shown, row.shown) << row.previous << " to " << row.target << " at " << row.progress;
  }
}

TEST(ScriptedScenePartState, SyncValueAndNotesStartAtZero) {
  DebugCapture quiet;
  ScriptedScenePart part(nullptr);
  EXPECT_EQ(part.getSyncValue(), 0);
  for (int slot = -1; slot <= 50; ++slot) EXPECT_EQ(part.isNoteOn(slot), 0) << slot;
  part.setNote(49, 100);
  part.setNote(50, 100);
  EXPECT_EQ(part.isNoteOn(49), 100);
  EXPECT_EQ(part.isNoteOn(50), 0);
  EXPECT_EQ(part.getBeat(), 0.0f);
  setResourceManagerRenderer(nullptr);
}

}  // namespace
