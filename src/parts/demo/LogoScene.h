#pragma once
// LogoScene: scene 0 of the demo, shown before any scene key is pressed. The
// nine letters of the group's logo, each a relief of coloured boxes, fly one
// behind the other towards the viewer through ten nested, slowly turning
// tunnels. The camera note steps the camera through five positions that all
// look at the second letter (on the press); kFlashNote flashes a full-screen
// colour picture that fades by 0.7 every frame.
#include "effects/Effect10.h"
#include "effects/Effect2.h"
#include "effects/Effect5.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/demo/DemoScene.h"
#include "rendering/Light.h"

class LogoScene : public DemoScene {
 public:
  static constexpr int kTunnels = 10;
  static constexpr int kLetters = 9;
  static constexpr int kFlashNote = MidiAssignments::kFirstVariantNote;
  static constexpr int kCameraPositions = 5;

  explicit LogoScene(PartSTDFunctions* parentPart);

  void create();
  void load();
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  // The picture names of the letters (each with a colour picture of the
  // name followed by "C").
  static const char* letterName(int i);
  static Vector cameraEye(int index);
  int getCameraIndex() const { return camera.getIndex(); }
  float getFlash() const { return flash; }
  Effect5* getLetter(int i) { return letters[i].get(); }
  Effect10* getTunnel(int i) { return tunnels[i].get(); }

 private:
  void placeCamera();
  void drawTunnels(Renderable* requester, int passFlags);

  Array<RefPtr<Effect10>> tunnels;
  Array<RefPtr<Effect5>> letters;
  RefPtr<Effect2> picture;
  RefPtr<DirectionalLight> light;
  float flash = 0.01f;
  NoteStepper camera{kCameraPositions, NoteStepper::Edge::press};
};
