#pragma once
// ObjectViewerPart: the object viewer ("mode" 2). It shows the scene object
// named by the setting "loadedObject" under fog, with optional red, green
// and blue lights, and lets the user look at it with the mouse (moving
// orbits the camera, the left button zooms, the right button turns the
// object). A statistics overlay shows the triangle count and the frame
// rate; 'A' restarts the object's animation, 'B' sets a bookmark and 'C'
// restarts at the bookmark. The sky box, the zoom blur, the mirror floor,
// the depth-map shadow, the bump-mapped plane and the cloud ceiling are
// made but not drawn (the last three are advanced with the part).
#include <cstdint>

#include "effects/Effect20.h"
#include "effects/Effect38.h"
#include "effects/Effect39.h"
#include "effects/Effect4.h"
#include "foundation/RefPtr.h"
#include "parts/BookmarkKeys.h"
#include "parts/ViewerPart.h"

class ObjectViewerPart : public ViewerPart {
 public:
  explicit ObjectViewerPart(Renderer* partRenderer) : ViewerPart(partRenderer) {}

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;
  void key(int32_t virtualKey, bool released) override;
  void create() override;

  static double getBookmark() { return BookmarkKeys::getBookmark(); }
  static void setBookmarkForTest(double time) { BookmarkKeys::setBookmark(time); }

 private:
  void createEffects();

  RefPtr<Effect38> depthShadow;
  RefPtr<Effect39> bumpPlane;
  RefPtr<Effect4> clouds;
  RefPtr<Effect20> fog;
  BookmarkKeys keys;
};
