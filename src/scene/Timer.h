#pragma once
// Timer: turns the scene time into a fraction of its cycle, as a VRML time
// sensor does. A stopped timer keeps answering its last fraction.
#include "foundation/Object.h"
#include "foundation/String.h"

class Timer : public Object {
 public:
  Timer() = default;
  explicit Timer(const String& timerName) : name(timerName) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setName(const String& timerName) { name = timerName; }
  String getName() const { return name; }
  void setLoop(bool loops) { loop = loops; }
  bool getLoop() const { return loop; }
  void setCycleInterval(float seconds) { cycleInterval = seconds; }
  float getCycleInterval() const { return cycleInterval; }

  void start(double time) {
    startTime = time;
    running = true;
  }
  void stop() { running = false; }
  void setTime(double time) { currentTime = time; }
  float getFraction();

 private:
  String name;
  bool loop = false;
  float cycleInterval = 0.0f;
  double startTime = 0.0;
  double currentTime = 0.0;
  bool running = false;
  float lastFraction = 0.0f;
};
