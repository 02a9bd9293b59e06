/*
 * Turns a text file into a list of timed events, one token at a time. One position is passed by
 * reference through the reading methods, so each must leave it just after what it used. The file
 * loop makes a fresh event, which reads its time and then its command, and the result decides
 * whether the event joins the list. The end of the text is noted on the way and judged once the
 * command is done.
 */
#include "parts/TimingScriptFile.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

bool TimeStamp::read(ScriptTokenizer* tokenizer, int32_t& position, TextFileWarnings& warnings) {
  const String timeToken = tokenizer->nextToken(position);
  const int32_t line = tokenizer->lineAt(position);  // the event's first line
  time = timeToken.getFloat();
  const bool recognised = readCommand(tokenizer, position);
  // Reported, not fatal: the rest of the script still directs the show. An
  // unknown command leaves its arguments to be read as events, so an event
  // the text ends inside after one is most likely such a leftover.
  if (!recognised && (!cutOff || warnings.hasFaults())) {
    trace(warnings.located(String("TimeStamp::read - unknow scriptFileCommand") + quotedInput(timeToken), line));
    warnings.fault(line);
  } else if (cutOff) {
    warnings.atLine("file ends inside an event", line);
  }
  return recognised;
}

String TimeStamp::next(ScriptTokenizer* tokenizer, int32_t& position) {
  // Tested before the token is taken, so an event whose last token is also the last of the file is
  // not cut off.
  if (tokenizer->atEnd(position)) cutOff = true;
  return tokenizer->nextToken(position);
}

bool TimeStamp::readCommand(ScriptTokenizer* tokenizer, int32_t& position) {
  const String command = next(tokenizer, position);
  // The first match decides and no later branch is tried. If the following word fits none of a
  // branch's cases, the method ends in false with both words consumed: after "3 cam zoom 5" the
  // next event starts at 5.
  if (command.find("cam") >= 0) {
    const String what = next(tokenizer, position);
    if (what == "=") {
      cameraName = next(tokenizer, position);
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
    if (next(tokenizer, position) == "color") {
      textColor = readColor(tokenizer, position);
      textColorTime = readOptionalTime(tokenizer, position);
      type = fadeTextColor;
      return true;
    }
  } else if (command.find("fog") >= 0) {
    const String what = next(tokenizer, position);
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
    // When no time is given, this looks at the mesh name and puts it back for the next line.
    ambientTime = readOptionalTime(tokenizer, position);
    meshName = next(tokenizer, position);
    type = fadeAmbientLight;
    return true;
  } else if (command.find("end") >= 0) {
    type = endShow;
    return true;
  }
  return false;
}

Vector TimeStamp::readColor(ScriptTokenizer* tokenizer, int32_t& position) {
  // Three statements, because C++ does not fix the order in which the arguments of one call are
  // evaluated, and each read moves the position.
  const float red = number(tokenizer, position);
  const float green = number(tokenizer, position);
  const float blue = number(tokenizer, position);
  return Vector(red, green, blue);
}

float TimeStamp::readOptionalTime(ScriptTokenizer* tokenizer, int32_t& position) {
  int32_t before = position;
  // Uses nextToken rather than next, so a text that ends here does not set cutOff. The word "time"
  // without its number still does, through number.
  if (tokenizer->nextToken(position) == "time") return number(tokenizer, position);
  position = before;
  return 0.0f;
}

void TimingScriptFile::read(const String& name) {
  String path;
  if (!buildFilePath(path, name, "txt", "misc")) {
    fatalError(String("TimingScriptFile::read - file not found:") + quotedInput(name));
    return;
  }
  ScriptTokenizer tokenizer;
  tokenizer.loadFile(path);
  TextFileWarnings warnings("TimingScriptFile::read", path);
  if (tokenizer.getSize() == 0) warnings.emptyFile();
  int32_t position = 0;
  // Nothing but blanks and comments left: nothing more to read.
  while (!tokenizer.atEnd(position)) {
    RefPtr<TimeStamp> event(new TimeStamp);
    // Events stay in file order; nothing here sorts them by time.
    if (event->read(&tokenizer, position, warnings)) events.add(event);
  }
  warnings.tellFaults("unknown command dropped");
}
