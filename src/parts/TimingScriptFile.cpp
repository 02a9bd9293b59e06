#include "parts/TimingScriptFile.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

namespace {

float number(ScriptTokenizer* tokenizer, int32_t& position) { return tokenizer->nextToken(position).getFloat(); }

}  // namespace

bool TimeStamp::read(ScriptTokenizer* tokenizer, int32_t& position, const String& source) {
  const String timeToken = tokenizer->nextToken(position);
  const int32_t line = tokenizer->lineAt(position);  // the event's first line
  time = timeToken.getFloat();
  const String command = tokenizer->nextToken(position);
  if (command.find("cam") >= 0) {
    const String what = tokenizer->nextToken(position);
    if (what == "=") {
      cameraName = tokenizer->nextToken(position);
      type = switchCamera;
      return true;
    }
    if (what == "time") {
      cameraTime = number(tokenizer, position);
      type = setCameraTime;
      return true;
    }
    if (what == "scaling") {
      scaling = number(tokenizer, position);
      type = setCameraScaling;
      return true;
    }
  } else if (command.find("text") >= 0) {
    if (tokenizer->nextToken(position) == "color") {
      textColor = readColor(tokenizer, position);
      textColorTime = readOptionalTime(tokenizer, position);
      type = fadeTextColor;
      return true;
    }
  } else if (command.find("fog") >= 0) {
    const String what = tokenizer->nextToken(position);
    if (what == "color") {
      fogColor = readColor(tokenizer, position);
      fogColorTime = readOptionalTime(tokenizer, position);
      type = fadeFogColor;
      return true;
    }
    if (what == "plane") {
      fogPlane = number(tokenizer, position) / 10.0f;
      fogPlaneTime = readOptionalTime(tokenizer, position);
      type = fadeFogPlane;
      return true;
    }
  } else if (command.find("ambientLight") >= 0) {
    ambientColor = readColor(tokenizer, position);
    ambientTime = readOptionalTime(tokenizer, position);
    meshName = tokenizer->nextToken(position);
    type = fadeAmbientLight;
    return true;
  } else if (command.find("end") >= 0) {
    type = endShow;
    return true;
  }
  // Reported, not fatal: the rest of the script still directs the show.
  userWarning(String("TimeStamp::read - unknow scriptFileCommand") + timeToken + " (" + source + " line " +
              static_cast<int>(line) + ")");
  return false;
}

Vector TimeStamp::readColor(ScriptTokenizer* tokenizer, int32_t& position) {
  const float red = number(tokenizer, position);
  const float green = number(tokenizer, position);
  const float blue = number(tokenizer, position);
  return Vector(red, green, blue);
}

float TimeStamp::readOptionalTime(ScriptTokenizer* tokenizer, int32_t& position) {
  int32_t before = position;
  if (tokenizer->nextToken(position) == "time") return number(tokenizer, position);
  position = before;
  return 0.0f;
}

void TimingScriptFile::read(const String& name) {
  String path;
  if (!buildFilePath(path, name, "txt", "misc")) {
    fatalError(String("TimingScriptFile::read - file not found:") + name);
    return;
  }
  ScriptTokenizer tokenizer;
  tokenizer.loadFile(path);
  int32_t position = 0;
  // Nothing but blanks and comments left: nothing more to read.
  while (!tokenizer.atEnd(position)) {
    RefPtr<TimeStamp> event(new TimeStamp);
    if (event->read(&tokenizer, position, path)) events.add(event);
  }
}
