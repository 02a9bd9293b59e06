#pragma once
// The timing script that directs the scripted scene part: the text file
// `name`.txt of the misc directory, a list of timed events. Each event is
// its time in seconds and a command:
//
//   t cam = <camera>                  look through a camera of the scene
//   t cam time <s>                    set the scene's animation time
//   t cam scaling <f>                 the animation runs f times as fast
//   t text color r g b [time d]       fade the text light over d seconds
//   t fog color r g b [time d]        fade the fog colour
//   t ambientLight r g b [time d] <mesh>   fade a mesh's ambient colour
//   t fog plane <v> [time d]          fade the fog's end to v / 10
//   t end                             end the show
//
// Tokens are those of the ScriptTokenizer ('#' comments to the end of the
// line, "=" a token by itself). The command is found by substring, in the
// order cam, text, fog, ambientLight, end; a token that should be a number
// and is not reads as 0. A command that is none of these is traced with
// the file and line and dropped, and reading goes on after it; the console
// gets one line for the file, naming the first and counting the rest. A
// file of zero bytes is reported as empty, and one that ends inside an event as cut
// (a recognised event is kept as far as it was read, missing numbers at 0);
// a file of nothing but blanks and comments is an empty script, no fault.
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/ScriptTokenizer.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "parts/TextFileWarnings.h"

class TimeStamp : public Object {
 public:
  enum Type : int32_t {
    switchCamera = 0,
    setCameraTime = 1,
    setCameraScaling = 2,
    fadeTextColor = 3,
    fadeFogColor = 4,
    fadeAmbientLight = 5,
    fadeFogPlane = 6,
    endShow = 7,
  };

  // Reads one event from `position` and leaves the position after its last
  // token; false when its command was not recognised (the tokens read stay
  // consumed). An unknown command and the end of the text inside the event
  // go to `warnings`.
  bool read(ScriptTokenizer* tokenizer, int32_t& position, TextFileWarnings& warnings);

  int32_t type = 0;
  float time = 0.0f;
  String cameraName;
  float cameraTime = 0.0f;
  float scaling = 0.0f;
  Vector textColor;
  float textColorTime = 0.0f;
  Vector fogColor;
  float fogColorTime = 0.0f;
  Vector ambientColor;
  float ambientTime = 0.0f;
  String meshName;
  // The number written in the file divided by 10.
  float fogPlane = 0.0f;
  float fogPlaneTime = 0.0f;

 private:
  // A token the event cannot do without; notes when the text has ended.
  String next(ScriptTokenizer* tokenizer, int32_t& position);
  float number(ScriptTokenizer* tokenizer, int32_t& position) { return next(tokenizer, position).getFloat(); }
  bool readCommand(ScriptTokenizer* tokenizer, int32_t& position);
  Vector readColor(ScriptTokenizer* tokenizer, int32_t& position);
  // "time" and a number, or 0 with nothing consumed.
  float readOptionalTime(ScriptTokenizer* tokenizer, int32_t& position);

  bool cutOff = false;
};

class TimingScriptFile : public Object {
 public:
  // Appends the events of the script `name` in the misc directory; a
  // missing file is a fatal error and adds none.
  void read(const String& name);

  int getEventCount() const { return events.getCount(); }
  TimeStamp* getEvent(int i) const { return events[i].get(); }

  Array<RefPtr<TimeStamp>> events;
  // The first event not yet executed; the part advances and resets it.
  int32_t nextIndex = 0;
};
