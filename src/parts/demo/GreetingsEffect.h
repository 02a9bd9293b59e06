#pragma once
// GreetingsEffect: greetings to other demo groups in large bitmap letters,
// one entry at a time, stepping to the next on every press of its step note
// (MidiAssignments::kGreetingsStepNote). The new entry zooms down from five
// times its size while its seven stacked copies jitter apart and settle into
// one sharp line; meanwhile the previous entry shrinks while its copies
// scatter. The two entries are printed with the two block fonts, swapping
// with every step.
//
// The demo part draws this layer only in its main pass while its note
// (MidiAssignments::kGreetingsNote) is held, but updates it every frame. The
// animation advances by the frame time of the last update, and only in
// renders, so it pauses while the layer is hidden; steps are noticed only in
// renders too.
#include "app/MidiAssignments.h"
#include "effects/Effect13.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "parts/demo/DemoLayer.h"

class GreetingsEffect : public DemoLayer {
 public:
  explicit GreetingsEffect(PartSTDFunctions* parentPart) : DemoLayer(parentPart) {}

  void init();
  void update(double dt) override;
  void render(Renderable* requester, int passFlags) override;
  void keepSteppedState(KeptState& kept) override;

  static constexpr int kEntryCount = 12;
  static constexpr int kMostLines = 3;
  static constexpr int kCopies = 7;
  static constexpr int kStepNote = MidiAssignments::kGreetingsStepNote;
  struct Entry {
    int lineCount;
    const char* lines[kMostLines];
  };
  static const Entry& entry(int index);
  // Entry i's "old" lines: those of the entry before it; entry 0 has none.
  static const Entry& leaving(int index);

  int getEntryIndex() const { return entryIndex; }
  int getStepCount() const { return stepCount; }
  float getInProgress() const { return inProgress; }
  float getOutProgress() const { return outProgress; }
  Effect13* getFontA() { return fontA.get(); }
  Effect13* getFontB() { return fontB.get(); }

 private:
  void step();
  // Prints the entry's seven copies of each line at `sizeFactor` times the
  // base size, each copy but the first scattered by up to `scatter` / 2.
  static void print(Effect13& font, const Entry& lines, float sizeFactor, float scatter);

  double time = 0.0;
  RefPtr<Effect13> fontA;
  RefPtr<Effect13> fontB;
  bool stepNoteHeld = false;
  int entryIndex = 0;
  float inProgress = 0.0f;
  float outProgress = 0.0f;
  float lastDt = 0.0f;
  int stepCount = 0;
};
