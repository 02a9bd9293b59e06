#pragma once
// LoadPhases: where a mode's start spends its time. The steps of loading
// (reading a file, decoding a picture, building a display, linking a
// program, ...) each open a scope of their phase; time counts for the
// innermost scope open, so a loading frame drawn while a file opens, or a
// program linked inside a draw, is not counted twice. Start-up benchmarks
// read the totals: wall time, which a user waits, and the thread's processor
// time, which a busy machine hardly changes. Counting is off unless a
// benchmark switches it on: a scope then costs one test, so scopes may stand
// on paths that also run every frame (the draws). One thread.
#include <cstdint>

enum class LoadPhase {
  filesRead,          // opening, reading and unpacking files
  picturesDecoded,    // JPEG decoding and scaling
  vrmlParsed,
  vrmlConverted,
  vynRead,            // VYN records read into a scene
  displaysBuilt,      // mesh display buffers
  texturesCreated,    // device textures, their mipmaps and uploads
  programsLinked,     // generated programs compiled and linked
  drawing,            // draws, clears and presents handed to the driver
  loadingFrames,      // the loading screen's frames
  switchPreparation,  // the demo's drawing ahead of its show
  pauses,             // the short sleeps after each picture, texture and object
  count
};

struct LoadPhaseTotals {
  static constexpr int kPhases = static_cast<int>(LoadPhase::count);
  double seconds[kPhases] = {};
  double processorSeconds[kPhases] = {};
  uint64_t entries[kPhases] = {};
  // The part of the drawing done inside each phase; the last entry: inside
  // none.
  double drawingSeconds[kPhases + 1] = {};
  double drawingProcessorSeconds[kPhases + 1] = {};
};

class LoadPhases {
 public:
  // Time in `phase` until the scope ends, nested scopes' time excluded.
  class Scope {
   public:
    explicit Scope(LoadPhase phase);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    bool counted;
    int outer;
  };

  static void setCounting(bool on);

  // The loaders' short sleep after each picture, texture and object, in
  // its own phase.
  static void pause(int milliseconds);

  static LoadPhaseTotals totals();
  static void reset();
  static const char* name(LoadPhase phase);
};
