#pragma once
// ScriptedScenePart: the scripted scene ("mode" 6). It plays the scene
// object named by the setting "loadedObject" through time under the timing
// script "script": the script cuts between the scene's cameras, sets and
// scales the scene's animation time, fades the text light, the fog colour,
// the fog's end and the ambient colour of single meshes, and ends the show.
//
// Each mesh node of the scene is drawn through callbacks of this part:
//  - a node whose name equals a text object's name (the text objects
//    "texte") is drawn as that object's current line, letter by letter with
//    the mesh font "norvikFont" along the node's x axis, morphing from the
//    line before through the alphabet;
//  - a name holding "rotes" is drawn after the letterbox bars (over them),
//    "billboard" blended and turned to face the camera, "alpha" blended;
//  - a mesh the script fades gets its fade colour as ambient and diffuse;
//  - every other mesh now and then flashes as a one-second wireframe.
// Black bars cover the top and bottom tenth of the screen. The distance fog
// starts at 0; the glow filter runs when the start dialog asked for glow.
//
// Keys (on key-down): 'A' restarts the script, 'B' marks the time, 'C'
// restarts at the mark (BookmarkKeys), 'T' switches the statistics overlay
// (triangles, frame rate, time) on and off.
//
// Faults of outside data never end the show: a script camera the scene does
// not hold is reported once and leaves the camera as it is; a text object
// without lines draws nothing; a character outside the morph alphabet is
// shown as written, and one the mesh font has no letter for is skipped
// (reported once by the font).
#include <cstdint>
#include <vector>

#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "effects/MeshFont.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "parts/BookmarkKeys.h"
#include "parts/ObjectScenePart.h"
#include "parts/TextObjects.h"
#include "parts/TimingScriptFile.h"
#include "rendering/Light.h"
#include "scene/MeshContainer.h"

class DisplayMaterial;

// One mesh's ambient fade, made by the script's "ambientLight" events: from
// `from` to `to` over `duration` seconds from the part time `start`.
class MeshLightFade {
 public:
  bool active = false;
  float start = 0.0f;
  float duration = 0.0f;
  Vector from{0.0f, 0.0f, 0.0f};
  Vector to{0.0f, 0.0f, 0.0f};
  String meshName;
};

class ScriptedScenePart : public ObjectScenePart {
 public:
  explicit ScriptedScenePart(Renderer* renderer);

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;

  void key(int32_t virtualKey, bool released) override;
  void mouseMove(float, float) override {}
  void mouseLeft(bool) override {}
  void mouseMiddle(bool) override {}
  void mouseRight(bool) override {}
  void create() override;
  void load() override;

  // The script from `startTime` on: camera, camera time, scaling and the
  // three fades back to their starting values, then the events due.
  void resetScript(double startTime);
  // Executes the events whose time has come.
  void runScript();
  // Draws `length` characters of `text` with the mesh font, the first at
  // `placement`, each next one 0.34 along the placement's x axis.
  void drawText(Matrix placement, const char* text, int length);

  // The text shown `progress` (0 to 1) of the way through the morph from
  // `previous` to `target`, written to `shown` (as long as `target`). Each
  // character moves through the morph alphabet by 50 places over the whole
  // morph, one place per step, and stops at its target; characters past the
  // previous line's end, characters outside the alphabet, and every
  // character when the progress is outside 0 to 1, are shown as written.
  static void morphText(const String& target, const String& previous, float progress, char* shown);
  static constexpr const char* kMorphAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-";

  // What tests and tools look at (and getTime, getScene).
  const String& getCameraName() const { return cameraName; }
  float getCameraTime() const { return cameraTime; }
  float getScaling() const { return scaling; }
  bool isStatisticsOn() const { return statsOn; }
  Effect20* getFog() const { return fog.get(); }
  DirectionalLight* getTextLight() const { return lights.getCount() > 0 ? lights[0].get() : nullptr; }
  TextObjects* getTextObjects() const { return textObjects.get(); }
  const Array<MeshLightFade>& getFades() const { return fades; }
  int getMeshFade(int node) const { return node >= 0 && node < meshFade.getCount() ? meshFade[node] : -1; }
  static float getFlash(int node);


 private:
  // What a node's name says about how it is drawn.
  enum NodeTag : uint8_t { tagRotes = 1, tagBillboard = 2, tagAlpha = 4 };

  void createEffects();
  void createLights();
  void createLetterbox();
  void hookMeshNodes();
  void fadeMesh(const TimeStamp& event);
  void switchCamera(const String& name);
  void useCamera();
  void drawLetterbox();
  void printStatistics(Renderable* requester, int passFlags);
  bool inDrawPass(int node) const;
  void drawBlended(Mesh& mesh);
  void drawFacingCamera(Mesh& mesh);
  void flash(OneMesh& node, int nodeIndex);
  void drawTextObject(int textObject);

  static bool preRender(OneMesh* node, int32_t nodeIndex, void* part);
  static bool postRender(OneMesh* node, int32_t nodeIndex, void* part);
  static bool textPreRender(OneMesh* node, int32_t textObject, void* part);
  static bool fadeDraw(Mesh* mesh, DisplayMaterial* material, int32_t nodeIndex, void* part);

  RefPtr<Effect13> font;
  Array<RefPtr<DirectionalLight>> lights;
  RefPtr<Effect20> fog;
  RefPtr<MeshFont> meshFont;
  RefPtr<TextObjects> textObjects;
  RefPtr<TimingScriptFile> script;
  RefPtr<Mesh> letterbox;
  String cameraName;
  float cameraTime = 0.0f;
  float scaling = 1.0f;
  Vector lightFrom{0.0f, 0.0f, 0.0f}, lightTo{0.0f, 0.0f, 0.0f};
  float lightFadeStart = 0.0f, lightFadeDuration = 0.0f;
  Vector fogFrom{0.0f, 0.0f, 0.0f}, fogTo{0.0f, 0.0f, 0.0f};
  float fogFadeStart = 0.0f, fogFadeDuration = 0.0f;
  float fogPlaneFrom = 0.0f, fogPlaneTo = 0.0f;
  float fogPlaneStart = 0.0f, fogPlaneDuration = 0.0f;
  Array<MeshLightFade> fades;
  Array<int> meshFade;
  bool statsOn = false;

  // The scene's camera the script looks through (null: none, or a name the
  // scene lacks), found when the script switches to it.
  RefPtr<OneCamera> scriptCamera;
  // The camera names the scene lacks that were reported already.
  Array<String> missingCameras;
  // "useFirstFileCam", read at create: nothing changes the settings later.
  bool useFirstFileCamera = false;
  // Per mesh node, its NodeTag bits.
  Array<uint8_t> nodeTags;
  // Room for the longest text line, for the morph.
  std::vector<char> shownText;
  BookmarkKeys keys;

  // Shared by every instance (one part runs at a time).
  // The scene draw pass render is in: 0 before the letterbox, 1 after.
  static int drawPass;
  // Per mesh node: -1, or the seconds since its wireframe flash began.
  static Array<float> flashTable;
  // "ObjectBright": the scene's normal ambient grey.
  static float ambientLevel;
  static double lastFrameTime;
};
