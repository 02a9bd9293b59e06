#pragma once
// LyricsEffect: song lines over the demo, one at a time, cued by three note
// slots: one steps to the next line, one goes back to the first, and one is
// held while a line is to be seen. Each line is a small animated scene
// object whose timers start when the line comes up; when the next line is
// cued, the previous one leaves with its own transition while the held show
// key runs the progress from 0 to 1 (two seconds; ten for the slow zoom),
// and then the new line is started and shown.
//
// Variant 0 (lyrics A): the one line "lyrictest", dissolved out and in by an
// alpha test; cued by MidiAssignments' kLyricsA notes. Variant 1 (lyrics B):
// three verses of eight lines ("strophe01_zeile01" ... "strophe03_zeile08"),
// each verse followed by an empty line, alpha-blended with a dark halo of
// eight offset copies; cued by the kLyricsB notes.
//
// The layer is on whatever its level. Cueing reacts in every render, in any
// pass; only the main pass draws, under an identity camera and the
// orthographic view x +-0.64, y +-0.48.
#include "app/MidiAssignments.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoLayer.h"
#include "rendering/Texture.h"
#include "scene/MeshContainer.h"

class LyricLine : public Object {
 public:
  // How a line leaves when the next one is cued.
  enum ExitMode { zoom = 0, slideLeft = 1, slowZoom = 2, fastSlide = 3 };

  RefPtr<MeshContainer> container;  // empty for an empty line
  int active = 1;
  int exitMode = zoom;
};

class LyricsEffect : public DemoLayer {
 public:
  explicit LyricsEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init(int variant);
  // Always on; the level is only kept.
  void setLevel(float target) {
    setEnabled(true);
    targetLevel = target;
  }
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;
  void keepSteppedState(KeptState& kept) override;

  int getLineCount() const { return lines.getCount(); }
  const LyricLine& getLine(int i) const { return lines[i]; }
  int getLineIndex() const { return lineIndex; }
  float getProgress() const { return progress; }
  float getFade() const { return fade; }
  bool isFresh() const { return fresh; }
  double getTime() const { return time; }
  // The leaving line's transformation at progress p.
  static Matrix exitTransform(int exitMode, float p);

 private:
  void cue();
  void show(const Matrix& world, float dt);
  void drawLeaving(const Matrix& world, float dt);
  void drawWithHalo(MeshContainer& container, const Matrix& placement);

  Array<LyricLine> lines;
  double time = 0.0;
  int lineIndex = 0;
  bool nextNoteHeld = false;
  int nextNote = MidiAssignments::kLyricsANextNote;
  int startNote = MidiAssignments::kLyricsAStartNote;
  int showNote = MidiAssignments::kLyricsAShowNote;
  int variant = 0;
  float progress = 0.0f;
  bool fresh = true;
  double lastTime = 0.0;
  float fade = 0.0f;
  RefPtr<Texture> halo;
};
