#pragma once
// MainPart: the base of every mode. The application holds exactly one part
// and talks to it only through these slots: the MIDI state every tick, keys
// and mouse per message, update and render every frame, and create, setGlow
// and load once after construction. The base versions leave a trace only.
#include <cstdint>

#include "app/PartSTDFunctions.h"

class MainPart : public PartSTDFunctions {
 public:
  // The renderer is not stored here: each derived part keeps it itself.
  explicit MainPart(Renderer* renderer);

  void render(Renderable* requester, int passFlags) override;
  void update(double seconds) override;

  virtual void screenShot();
  virtual void key(int32_t virtualKey, bool released);
  virtual void setController(int32_t index, float value);
  virtual void setSyncValue(int32_t value);
  virtual void setNote(int32_t index, int32_t velocity);
  // Both 0 to 1 across the client area.
  virtual void mouseMove(float x, float y);
  virtual void mouseLeft(bool released);
  virtual void mouseMiddle(bool released);
  virtual void mouseRight(bool released);
  virtual void setGlow(bool on);
  virtual void create();
  virtual void load();
};
