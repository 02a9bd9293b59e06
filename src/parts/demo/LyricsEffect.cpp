/*
 * Draws song lines as animated mesh containers and moves from one to the next on note events. init
 * builds the list and picks the note slots. After that each render lets cue turn notes into a
 * lineIndex with progress at 0, and the main pass hands the time since the last drawn frame to
 * show. Up to a progress of 1, drawLeaving draws the line before lineIndex; past 1 the line at
 * lineIndex is started and drawn. The index, progress, fade and flags carry over between frames,
 * so they are also listed in keepSteppedState.
 */
#include "parts/demo/LyricsEffect.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Frustum.h"
#include "foundation/Vector.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"

namespace {

// A line before its scene object is looked up; an empty name stands for an empty line.
struct LineEntry {
  String name;
  int exitMode;
};

// The second variant's 27 lines: three verses of eight, each followed by an
// empty line; a few lines leave by sliding, the last by a slow zoom.
void addVerseLines(Array<LineEntry>& entries) {
  for (int verse = 1; verse <= 3; ++verse) {
    for (int line = 1; line <= 8; ++line) {
      char name[32];
      std::snprintf(name, sizeof name, "strophe%02d_zeile%02d", verse, line);
      int exitMode = LyricLine::zoom;
      if ((verse == 1 && line == 8) || (verse == 2 && line == 1) || (verse == 3 && line == 4)) {
        exitMode = LyricLine::slideLeft;
      }
      if (verse == 3 && line == 8) exitMode = LyricLine::slowZoom;
      entries.add({String(name), exitMode});
    }
    // These land at indices 8, 17 and 26 and end up with a null container, which drawLeaving skips
    // without a transition.
    entries.add({String(), LyricLine::zoom});
  }
}

// Truncates to a byte for the alpha reference: 0.5 gives 127. The cap is needed because fade keeps
// growing while a line is shown; 1.5 would give 382 and becomes 255. There is no lower bound, so
// callers pass values from 0 up.
int byteOf(float fraction) { return std::min(255, static_cast<int>(fraction * 255.0f)); }

// The dark outline: copies behind the line (larger z), a little off to
// each side.
constexpr float kHaloStep = 0.005f;
// Used on both axes at once, so a diagonal copy lies about 0.0064 away, a little farther than the
// 0.005 of the straight ones.
constexpr float kHaloDiagonal = kHaloStep * 0.9f;
// Each copy has its own depth, 20 apart. Under the orthographic view this changes the depth order
// but not the size.
const Vector kHaloOffsets[8] = {
    {kHaloDiagonal, kHaloDiagonal, 20},
    {-kHaloDiagonal, kHaloDiagonal, 40},
    {-kHaloDiagonal, -kHaloDiagonal, 60},
    {kHaloDiagonal, -kHaloDiagonal, 80},
    {kHaloStep, 0, 100},
    {-kHaloStep, 0, 120},
    {0, -kHaloStep, 140},
    {0, kHaloStep, 160},
};

}  // namespace

void LyricsEffect::init(int chosenVariant) {
  variant = chosenVariant;
  Array<LineEntry> entries;
  if (variant == 1) {
    addVerseLines(entries);
    nextNote = MidiAssignments::kLyricsBNextNote;
    startNote = MidiAssignments::kLyricsBStartNote;
    showNote = MidiAssignments::kLyricsBShowNote;
  } else {
    entries.add({String("lyrictest"), LyricLine::zoom});
    nextNote = MidiAssignments::kLyricsANextNote;
    startNote = MidiAssignments::kLyricsAStartNote;
    showNote = MidiAssignments::kLyricsAShowNote;
  }
  time = 0.0;
  targetLevel = level = 0.0f;
  for (int i = 0; i < entries.getCount(); ++i) {
    LyricLine line;
    if (entries[i].name.length() > 0) {
      line.container = rmObject.getObject(entries[i].name);
      // A name that finds no object still keeps its slot in the list, so the number of cues needed
      // to reach later lines does not change.
      if (!line.container.isNull()) {
        line.container->setTimersLoop(false);
        line.container->startTimers(0.0);
        line.container->setLightsOn(true);
      }
    }
    line.active = 1;
    line.exitMode = entries[i].exitMode;
    lines.add(line);
  }
  lineIndex = 0;
  nextNoteHeld = false;
  progress = 0.0f;
  // Nothing has been shown yet: the first frame measures no time and
  // starts the first line when its turn comes.
  lastTime = 0.0;
  // With progress at 0 the first show goes through drawLeaving, whose previous line is then the
  // last in the list: an empty one in variant 1, the single line itself in variant 0.
  fresh = true;
  fade = 0.0f;
  halo = rmTexture.getTexture("morvane8black+morvane8Alpha");
}

// Only the clock moves here; progress and fade are stepped while drawing, from differences of this
// time.
void LyricsEffect::update(double dt) {
  if (enabled) time += dt;
}

// At p = 0 each mode gives the identity, so a line leaves without a jump. At p = 1 the default
// zoom has scaled x and y by 3 and the slow zoom by 6, while slideLeft has moved 3.2 units, two
// and a half times the view's width of 1.28. Unknown modes zoom.
Matrix LyricsEffect::exitTransform(int exitMode, float p) {
  Matrix m;
  switch (exitMode) {
    case LyricLine::slideLeft:
      m.setTranslation(Vector(-3.2f * p, 0.0f, 0.0f));
      break;
    case LyricLine::slowZoom:
      m.m[0] = m.m[5] = 5.0f * p + 1.0f;
      break;
    case LyricLine::fastSlide:
      m.setTranslation(Vector(-9.6f * p, 0.0f, 0.0f));
      break;
    default:
      m.m[0] = m.m[5] = 2.0f * p + 1.0f;
      break;
  }
  return m;
}

void LyricsEffect::cue() {
  const int n = lines.getCount();
  if (nextNoteHeld && isNoteOn(nextNote) == 0) nextNoteHeld = false;
  if (!nextNoteHeld && isNoteOn(nextNote) != 0 && n > 0) {
    lineIndex = (lineIndex + 1) % n;
    nextNoteHeld = true;
    // Measuring from the cue makes the first step of the new transition start at zero, whatever
    // time passed before it.
    lastTime = time;
    fresh = true;
    progress = 0.0f;
    LyricLine& current = lines[lineIndex];
    if (!current.container.isNull() && current.active != 0) current.container->startTimers(time);
  }
  // The start note has no such latch: while it is on, each render puts progress back to 0.
  // Standing after the step, it also wins when both notes are on.
  if (isNoteOn(startNote) != 0) {
    lastTime = time;
    fresh = true;
    progress = 0.0f;
    lineIndex = 0;
  }
}

void LyricsEffect::keepSteppedState(KeptState& kept) {
  DemoLayer::keepSteppedState(kept);
  kept.keep(lineIndex);
  kept.keep(nextNoteHeld);
  kept.keep(progress);
  kept.keep(fresh);
  kept.keep(lastTime);
  kept.keep(fade);
}

void LyricsEffect::render(Renderable*, int passFlags) {
  approachTarget();
  if (!enabled || lines.getCount() == 0) return;
  cue();
  if (passFlags != PassFlag::normal) return;
  Renderer* renderer = getRenderer();
  const Matrix camera = renderer->getCameraMatrix();
  renderer->setCameraMatrix(Matrix());
  renderer->disableLights();
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->clear(2, Color(0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f);
  const Matrix world(Vector(0.0f, 0.0f, 1.0f));
  renderer->setObjectTransform(world, 0);
  const Frustum kept = renderer->getFrustum();
  Frustum view(-0.64f, -0.48f, 0.64f, 0.48f, 1.0f, 5500.0f, true);
  view.setKeepAspect(false);
  renderer->setFrustum(view);
  renderer->setDeferredMode(1);
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressW, TextureStateValue::addressWrap);
  if (variant == 1) {
    renderer->setTextureState(0, TextureStateId::magFilter, TextureStateValue::filterPoint);
    renderer->setTextureState(0, TextureStateId::minFilter, TextureStateValue::filterNone);
    renderer->setTextureState(0, TextureStateId::mipFilter, TextureStateValue::filterNone);
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
  }
  // The time since the last main pass or cue. It is measured even with the show key up, so a pause
  // does not make progress jump when the key is pressed again.
  const float dt = static_cast<float>(time - lastTime);
  lastTime = time;
  // Releasing the key leaves progress and fade as they are. Once progress is past 1, a new press
  // shows the same line at once, without another transition.
  if (isNoteOn(showNote) != 0) {
    show(world, dt);
  } else if (!lines[lineIndex].container.isNull()) {
    // Released, the line waits at the start of its animation.
    lines[lineIndex].container->startTimers(time);
  }
  // The deferred draws have to go out while this layer's camera, view and blend states are still
  // set.
  renderer->drawDeferred();

  renderer->setFrustum(kept);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  // The dissolve's alpha test ends with the layer, so that the layers
  // after it draw their pictures whole.
  renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::off);
  renderer->setDeferredMode(1);
  renderer->setTextureState(0, TextureStateId::magFilter, TextureStateValue::filterLinear);
  renderer->setTextureState(0, TextureStateId::minFilter, TextureStateValue::filterLinear);
  renderer->setTextureState(0, TextureStateId::mipFilter, TextureStateValue::filterLinear);
  renderer->setCameraMatrix(camera);
}

// The show key held: the previous line leaves while the progress runs to
// 1, then the current line is started and shown.
void LyricsEffect::show(const Matrix& world, float dt) {
  Renderer* renderer = getRenderer();
  LyricLine& current = lines[lineIndex];
  // fresh makes this happen once per cue, on the first frame past 1; without it the animation
  // would restart in each frame.
  if (progress > 1.0f && fresh) {
    fresh = false;
    if (!current.container.isNull()) current.container->startTimers(time);
    fade = 0.0f;
  }
  if (progress > 1.0f) {
    if (!current.container.isNull()) {
      MeshContainer& container = *current.container;
      if (variant == 1) {
        container.update(time);
        drawWithHalo(container, world);
      } else {
        // Texels with alpha up to the reference pass. The reference climbs from 0 to 255 in two
        // seconds, so the parts with low alpha appear first.
        renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::on);
        renderer->setRenderState(RenderStateId::alphaFunction, RenderStateValue::compareLessEqual);
        renderer->setRenderState(RenderStateId::alphaReference, byteOf(fade));
        container.update(time);
        container.render(world);
      }
    }
    fade += dt / 2.0f;
  } else {
    drawLeaving(world, dt);
  }
  // Added after drawing, so the leaving line is seen at exactly 0 first. Past 1 it goes on
  // growing, but only the comparison with 1 matters.
  progress += dt / 2.0f;
}

void LyricsEffect::drawLeaving(const Matrix& world, float dt) {
  Renderer* renderer = getRenderer();
  const int n = lines.getCount();
  // Adding n before the subtraction keeps the index from going negative: at lineIndex 0 with 27
  // lines this is 26.
  LyricLine& previous = lines[(lineIndex + n - 1) % n];
  if (previous.container.isNull()) {
    // show adds its step on top, which takes progress past 1, so the new line starts in the next
    // frame when dt is above zero.
    progress = 1.0f;
  } else if (variant == 1) {
    MeshContainer& container = *previous.container;
    container.update(time);
    // The exit transformation stands on the left and so acts before the world placement.
    drawWithHalo(container, exitTransform(previous.exitMode, progress) * world);
    // With the step below the slow zoom grows by a tenth of the time only.
    if (previous.exitMode == LyricLine::slowZoom) progress += -dt / 2.0f + dt / 10.0f;
  } else {
    renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::on);
    // The two tests dissolve from opposite ends. Above a rising reference, the low alphas vanish
    // first. Below a falling one, the high alphas do: at progress 0.25 the reference is 255 - 63 =
    // 192.
    if (previous.exitMode != LyricLine::zoom) {
      renderer->setRenderState(RenderStateId::alphaFunction, RenderStateValue::compareGreater);
      renderer->setRenderState(RenderStateId::alphaReference, byteOf(progress));
    } else {
      renderer->setRenderState(RenderStateId::alphaFunction, RenderStateValue::compareLessEqual);
      renderer->setRenderState(RenderStateId::alphaReference, 255 - byteOf(progress));
    }
    // Its animation stands still while it dissolves.
    previous.container->render(world);
  }
  // Held true for as long as a line is leaving, so that show starts the next one when progress
  // passes 1.
  fresh = true;
}

// The container binds its own textures when it renders, so the halo texture is set first and the
// binding gate then closed to keep it for the eight copies. The gate must be opened again, or
// later objects would draw with the halo texture. The offset acts before the placement, so a
// zooming line's outline widens with it.
void LyricsEffect::drawWithHalo(MeshContainer& container, const Matrix& placement) {
  Renderer* renderer = getRenderer();
  container.render(placement);
  renderer->setTexture(0, halo.get());
  renderer->setRenderStateEnabled(RenderGate::textureBinding, false);
  for (const Vector& offset : kHaloOffsets) container.render(Matrix(offset) * placement);
  renderer->setRenderStateEnabled(RenderGate::textureBinding, true);
}
