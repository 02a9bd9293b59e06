#pragma once
// BasicPart: what every mode does until its own scenes exist. It keeps the
// renderer, makes itself the active part, hands the renderer to the
// resource managers, stores what the application hands over every tick
// (controllers into the global table and its own array, the sync value, the
// notes) and draws a frame cleared to the mode's colour.
#include <cstdint>

#include "app/MainPart.h"
#include "foundation/Array.h"
#include "foundation/Color.h"

class BasicPart : public MainPart {
 public:
  BasicPart(Renderer* renderer, const Color& clearColor);

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;

  int32_t getSyncValue() override { return syncValue; }
  int32_t isNoteOn(int32_t index) override;
  float getController(int32_t index) override;
  float getBeat() override { return 0.0f; }
  Renderer* getRenderer() override { return renderer; }

  void screenShot() override {}
  void key(int32_t, bool) override {}
  void setController(int32_t index, float value) override;
  void setSyncValue(int32_t value) override { syncValue = value; }
  void setNote(int32_t index, int32_t velocity) override;
  void mouseMove(float, float) override {}
  void mouseLeft(bool) override {}
  void mouseMiddle(bool) override {}
  void mouseRight(bool) override {}
  void setGlow(bool on) override { glow = on; }
  void create() override {}
  void load() override {}

  const Color& getClearColor() const { return clearColor; }
  double getElapsed() const { return elapsed; }
  bool isGlow() const { return glow; }

 protected:
  Renderer* renderer;
  Color clearColor;
  Array<float> controllers;
  Array<int32_t> notes;
  int32_t syncValue = 0;
  double elapsed = 0.0;
  bool glow = false;
};
