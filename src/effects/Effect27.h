#pragma once
// Effect27: the scene object "flag" (masts modelled in a scene file) flies
// along a looping path, turned to face its direction of flight, with a
// waving cloth (Effect26) hung on every pair of marker spheres it holds:
// sphere nodes named "flag" + the flag's number + "Point" + 0 or 1, compared
// without regard to case. Every sphere node whose name begins with "flag"
// counts towards the number of flags (half their count); a flag is built
// only when both of its markers exist. Drawn in passes 1 and 16.
//
// The previous flight position is one value for the whole class.
#include "effects/Effect.h"
#include "effects/Effect26.h"
#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"

class Effect27 : public Effect {
 public:
  explicit Effect27(Renderer* effectRenderer) : Effect(effectRenderer) {}

  void init();
  // The marker node named prefix + flagNumber + "Point" + end (any case),
  // or null.
  RefPtr<OneMesh> findMarker(const String& namePrefix, int flagNumber, int end) const;
  // The flight position at time t.
  static Vector flightPosition(double t);

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  int getFlagCount() const { return cloths.getCount(); }
  Effect26& getCloth(int i) { return *cloths[i]; }
  const Matrix& getObjectMatrix() const { return objectMatrix; }
  // Forgets the class's previous flight position (each test starts afresh).
  static void resetFlight() { previousSet = false; }

  // A step shorter than this has no direction: the orientation stays.
  static constexpr float kShortestStep = 1e-7f;

 private:
  RefPtr<MeshContainer> scene;
  Array<RefPtr<Effect26>> cloths;
  Array<RefPtr<OneMesh>> markerNodes;
  // Both markers of cloth i: 2i and 2i + 1.
  Array<RefPtr<OneMesh>> clothMarkers;
  String prefix;
  Matrix objectMatrix;

  static Vector previousPosition;
  static bool previousSet;
};
