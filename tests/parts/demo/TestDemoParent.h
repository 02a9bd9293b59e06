#pragma once
// A stand-in for the demo part in the scene and layer tests: it answers the
// five services from values the test sets (notes, controllers, sync value,
// beat), is the active part, and draws the one child under test, so that
// effects re-rendering the active part (glow, layers) reach the child again.
#include <cstdint>

#include "app/MainPart.h"
#include "rendering/Renderer.h"

class TestDemoParent : public MainPart {
 public:
  explicit TestDemoParent(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {
    setActivePart();
  }

  void setChild(AnimatedRenderable* drawn) { child = drawn; }
  void setNote(int32_t slot, int32_t velocity) override {
    if (slot >= 0 && slot < kNotes) notes[slot] = velocity;
  }
  void setController(int32_t index, float value) override {
    if (index >= 0 && index < kControllers) controllers[index] = value;
  }
  void setSyncValue(int32_t value) override { sync = value; }
  void setBeat(float value) { beat = value; }

  int32_t getSyncValue() override { return sync; }
  int32_t isNoteOn(int32_t slot) override { return (slot >= 0 && slot < kNotes) ? notes[slot] : 0; }
  float getController(int32_t index) override {
    return (index >= 0 && index < kControllers) ? controllers[index] : 0.0f;
  }
  float getBeat() override { return beat; }
  Renderer* getRenderer() override { return renderer; }

  void update(double dt) override {
    if (child != nullptr) child->update(dt);
  }
  void render(Renderable* requester, int passFlags) override {
    if (child != nullptr) child->render(requester, passFlags);
  }

  static constexpr int kNotes = 50;
  static constexpr int kControllers = 255;

 private:
  Renderer* renderer;
  AnimatedRenderable* child = nullptr;
  int32_t notes[kNotes] = {};
  float controllers[kControllers] = {};
  int32_t sync = 0;
  float beat = 0.0f;
};
