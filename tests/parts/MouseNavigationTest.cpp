// The viewers' mouse navigation: mouse moves and buttons, then the camera
// and the object turn they give, around a scene centred at (1, 2, 3) with
// a bounding radius of 10.
#include "parts/MouseNavigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A quarter turn in radians, so the expected angles in the rows can be written as fractions of it.
constexpr float kQuarter = 1.5707964f;
constexpr float kTurn = 4.0f * kQuarter;  // a scale of one full turn per window

// One step of a scripted mouse. The coordinates are fractions of the window and count for moves
// alone; a button step leaves them at 0, and play() passes on no position with it, so a press or
// release happens where the last move left the mouse.
struct Event {
  enum Kind { move, leftDown, leftUp, rightDown, rightUp, middleDown, middleUp } kind;
  float x = 0.0f;
  float y = 0.0f;
};

// Replays the steps in order. The button calls take true for a release and false for a press, the
// reverse of what a reader may expect.
void play(MouseNavigation& navigation, const std::vector<Event>& events, float scaleX, float scaleY, float scaleZ) {
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::move: navigation.mouseMove(e.x, e.y); break;
      case Event::leftDown: navigation.mouseLeft(false); break;
      case Event::leftUp: navigation.mouseLeft(true); break;
      case Event::rightDown: navigation.mouseRight(false); break;
      case Event::rightUp: navigation.mouseRight(true); break;
      case Event::middleDown: navigation.mouseMiddle(false); break;
      case Event::middleUp: navigation.mouseMiddle(true); break;
    }
    // The viewers follow the mouse once a frame; here after every event.
    navigation.follow(scaleX, scaleY, scaleZ);
  }
}

TEST(MouseNavigation, MovesAndButtonsPlaceTheCameraAndTurnTheObject) {
  const Vector centre(1, 2, 3);
  const float radius = 10.0f;
  // Distances are radius times zoom: at zoom 1 the camera stands at z = 3 - 10 = -7, at zoom 3 at
  // 3 - 30 = -27. In the row that drags up, the first move to y = 1 is a full turn of the orbit,
  // which ends straight ahead again; the drag then asks for 1 - 2 = -1 and is held at the smallest
  // zoom, so close to the centre that the position check can't tell them apart.
  const struct {
    const char* what;
    std::vector<Event> events;
    // What a left drag over the whole window height adds to the zoom; half the height at 2 adds 1.
    float scaleZ;
    Vector position;  // of the camera
    Vector ahead;     // the camera's z axis: it looks at the centre
    float zoom;
    // Radians, added up over all right drags: 0.25 and then 0.125 of a window give 1.5 quarter
    // turns.
    float turnX, turnY;
  } rows[] = {
      {"nothing moved: straight ahead at the radius", {}, 1, Vector(1, 2, -7), Vector(0, 0, 1), 1, 0, 0},
      {"a quarter window right orbits a quarter turn about y",
       {{Event::move, 0.25f, 0}}, 1, Vector(11, 2, 3), Vector(-1, 0, 0), 1, 0, 0},
      {"a quarter window down orbits below the centre",
       {{Event::move, 0, 0.25f}}, 1, Vector(1, -8, 3), Vector(0, 1, 0), 1, 0, 0},
      {"a left drag from top to bottom with scale 2 adds 2 to the zoom",
       {{Event::move, 0, 0}, {Event::leftDown}, {Event::move, 0, 1}}, 2, Vector(1, 2, -27), Vector(0, 0, 1), 3, 0, 0},
      {"dragging up far enough stops at the smallest zoom",
       {{Event::move, 0, 1}, {Event::leftDown}, {Event::move, 0, 0}}, 2, Vector(1, 2, 3), Vector(0, 0, 1),
       MouseNavigation::kSmallestZoom, 0, 0},
      {"after a zoom the orbit goes on from the release position, the zoom kept",
       {{Event::leftDown}, {Event::move, 0, 0.5f}, {Event::leftUp}, {Event::move, 0.25f, 0.5f}}, 2,
       Vector(21, 2, 3), Vector(-1, 0, 0), 2, 0, 0},
      {"a right drag turns the object and leaves the orbit",
       {{Event::rightDown}, {Event::move, 0.25f, 0.125f}}, 1, Vector(1, 2, -7),
       Vector(0, 0, 1), 1, kQuarter, kQuarter / 2},
      {"a second right drag goes on from the first turn",
       {{Event::rightDown}, {Event::move, 0.25f, 0}, {Event::rightUp}, {Event::rightDown}, {Event::move, 0.375f, 0}},
       1, Vector(1, 2, -7), Vector(0, 0, 1), 1, 1.5f * kQuarter, 0},
      {"the middle button changes nothing",
       {{Event::middleDown}, {Event::move, 0, 0}, {Event::middleUp}}, 1, Vector(1, 2, -7), Vector(0, 0, 1), 1, 0, 0},
  };
  for (const auto& row : rows) {
    // A new object for each row, so no orbit or zoom carries over; the row without events checks
    // the state before any follow().
    MouseNavigation navigation;
    play(navigation, row.events, kTurn, kTurn, row.scaleZ);
    const Matrix camera = navigation.cameraMatrix(centre, radius);
    // The position gets a wider tolerance than the axis below, as an error in the angle grows with
    // the distance, up to 30 units here.
    EXPECT_NEAR(camera.m[12], row.position.x, 1e-3f) << row.what;
    EXPECT_NEAR(camera.m[13], row.position.y, 1e-3f) << row.what;
    EXPECT_NEAR(camera.m[14], row.position.z, 1e-3f) << row.what;
    EXPECT_NEAR(camera.m[8], row.ahead.x, 1e-5f) << row.what;
    EXPECT_NEAR(camera.m[9], row.ahead.y, 1e-5f) << row.what;
    EXPECT_NEAR(camera.m[10], row.ahead.z, 1e-5f) << row.what;
    EXPECT_FLOAT_EQ(navigation.getZoom(), row.zoom) << row.what;
    // The object turn: about y by the first angle, then about x by the second.
    Vector side(1, 0, 0);
    // A turn by a about y takes the x axis to (cos a, 0, -sin a), hence the negated z below. The
    // later turn by b about x scales that z by cos b, so a row with both turns reads back
    // correctly only where a is a quarter turn, as here, or 0.
    side.transformNormal(navigation.objectTurn());
    Vector up(0, 1, 0);
    // The y axis is untouched by the first turn, so it shows the second alone: (0, cos b, sin b).
    up.transformNormal(navigation.objectTurn());
    EXPECT_NEAR(std::atan2(-side.z, side.x), row.turnX, 1e-5f) << row.what;
    EXPECT_NEAR(std::atan2(up.z, up.y), row.turnY, 1e-5f) << row.what;
  }
}

TEST(MouseNavigation, HoldingAButtonFreezesTheOrbit) {
  MouseNavigation navigation;
  play(navigation, {{Event::move, 0.1f, 0.2f}}, 1, 1, 1);
  const float orbitX = navigation.getOrbitX();
  const float orbitY = navigation.getOrbitY();
  for (Event::Kind press : {Event::leftDown, Event::rightDown}) {
    // A copy for each button, so both presses start from the same orbit with no other button down.
    MouseNavigation held = navigation;
    play(held, {{press}, {Event::move, 0.9f, 0.8f}}, 1, 1, 1);
    EXPECT_FLOAT_EQ(held.getOrbitX(), orbitX);
    EXPECT_FLOAT_EQ(held.getOrbitY(), orbitY);
  }
}

}  // namespace
