// The timing script: lines to events, the optional fade time, the command
// found by substring, and what a bad or empty script gives.
#include "parts/TimingScriptFile.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptFileFixture.h"
#include "support/DefaultData.h"

namespace {

// Runs scripts given as strings through the reader by way of a real file. ScriptFileTest supplies
// write, the captured messages in debug and the told helper that builds the expected console line.
class TimingScriptTest : public ScriptFileTest {
 protected:
  // The text goes to disk before the reader opens it by the name "script". Each call replaces the
  // reader, so events never add up between rows, and a reference taken from script() or getEvent
  // before the call dangles after it.
  void read(const std::string& text) {
    write("script", text);
    made = std::make_unique<TimingScriptFile>();
    made->read("script");
  }
  // Made up front so that script() can be used without a prior read(text), as the missing-file
  // test does.
  std::unique_ptr<TimingScriptFile> made = std::make_unique<TimingScriptFile>();
  TimingScriptFile& script() { return *made; }
};

// The tolerance is absolute, 1e-6 per component, which suits colour channels between 0 and 1 but
// would be too tight for large coordinates.
bool near(const Vector& v, float x, float y, float z) {
  return std::abs(v.x - x) < 1e-6f && std::abs(v.y - y) < 1e-6f && std::abs(v.z - z) < 1e-6f;
}

// The number after "fog plane" is stored as a tenth: 120 gives 12. Commands match by substring, so
// "camera" works as "cam" and "theend" as "end", and a token that is no number reads as 0, as in
// "x cam time y".
TEST_F(TimingScriptTest, EachLineGivesItsEvent) {
  const struct {
    const char* line;
    int type;
    float time;
    // Looks only at the fields that the row's event type fills.
    std::function<bool(const TimeStamp&)> fields;
  } rows[] = {
      {"0 cam = Camera01", TimeStamp::switchCamera, 0.0f,
       [](const TimeStamp& e) { return e.cameraName == "Camera01"; }},
      {"1.5 cam=Camera02", TimeStamp::switchCamera, 1.5f,
       [](const TimeStamp& e) { return e.cameraName == "Camera02"; }},
      {"2 camera = Top # a comment may follow", TimeStamp::switchCamera, 2.0f,
       [](const TimeStamp& e) { return e.cameraName == "Top"; }},
      {"3 cam time 12.5", TimeStamp::setCameraTime, 3.0f, [](const TimeStamp& e) { return e.cameraTime == 12.5f; }},
      {"4 cam scaling 0.5", TimeStamp::setCameraScaling, 4.0f, [](const TimeStamp& e) { return e.scaling == 0.5f; }},
      {"5 text color 1 0.5 0 time 2", TimeStamp::fadeTextColor, 5.0f,
       [](const TimeStamp& e) { return near(e.textColor, 1, 0.5f, 0) && e.textColorTime == 2.0f; }},
      {"6 fog color 0.3 0.5 0.6", TimeStamp::fadeFogColor, 6.0f,
       [](const TimeStamp& e) { return near(e.fogColor, 0.3f, 0.5f, 0.6f) && e.fogColorTime == 0.0f; }},
      {"7 fog plane 120", TimeStamp::fadeFogPlane, 7.0f,
       [](const TimeStamp& e) { return e.fogPlane == 12.0f && e.fogPlaneTime == 0.0f; }},
      {"8 fog plane 120 time 2", TimeStamp::fadeFogPlane, 8.0f,
       [](const TimeStamp& e) { return e.fogPlane == 12.0f && e.fogPlaneTime == 2.0f; }},
      {"9 ambientLight 1 1 0 Box01", TimeStamp::fadeAmbientLight, 9.0f,
       [](const TimeStamp& e) { return near(e.ambientColor, 1, 1, 0) && e.ambientTime == 0 && e.meshName == "Box01"; }},
      {"10 ambientLight 0 0 1 time 4 Box02", TimeStamp::fadeAmbientLight, 10.0f,
       [](const TimeStamp& e) { return e.ambientTime == 4.0f && e.meshName == "Box02"; }},
      {"11 theend", TimeStamp::endShow, 11.0f, [](const TimeStamp&) { return true; }},
      {"1 end", TimeStamp::endShow, 1.0f, [](const TimeStamp&) { return true; }},  // earlier times stay in place
      {"x cam time y", TimeStamp::setCameraTime, 0.0f, [](const TimeStamp& e) { return e.cameraTime == 0.0f; }},
  };
  // All rows form one script, so each event must also stop at the right token. After "6 fog color
  // 0.3 0.5 0.6" the next token is the 7 of the following line, which must start a new event and
  // not be taken as a fade time.
  std::string text;
  for (const auto& row : rows) text += std::string(row.line) + "\n";
  read(text);
  // Stops the test on a wrong count, because the loop below uses the row number as event index.
  // That pairing holds only while events keep file order: "1 end" stays behind "11 theend".
  ASSERT_EQ(script().getEventCount(), static_cast<int>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].line);
    const TimeStamp& event = *script().getEvent(static_cast<int>(i));
    EXPECT_EQ(event.type, rows[i].type);
    EXPECT_FLOAT_EQ(event.time, rows[i].time);
    EXPECT_TRUE(rows[i].fields(event));
  }
  // Reading leaves nextIndex at the first event, however many were added.
  EXPECT_EQ(script().nextIndex, 0);
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("TimeStamp::read"), std::string::npos) << line;
}

// Tokens, not line breaks, separate events, so a bad keyword can swallow good lines after it. "2
// text colour 1 1 1" and "3 end" fall apart into "2 text colour", "1 1", "1 3" and a lone "end":
// four reports and no event, the end included.
TEST_F(TimingScriptTest, AnUnknownCommandIsReportedWithItsLineAndDropped) {
  const struct {
    const char* text;
    int events;
    int reports;
    int firstLine;
  } rows[] = {
      {"1 cam = A\n\n# sky\n2 sky\n3 end\n", 2, 1, 4},
      // An unknown keyword leaves its arguments to be read as further events,
      // each reported: "1 look", then "A" with no command at all.
      {"1 cam look A\n", 0, 2, 1},
      {"2 text colour 1 1 1\n3 end\n", 0, 4, 1},
      {"", 0, 0, 0},
      {"  \n# only comments\n\t# and blanks\n", 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    debug.clear();
    read(row.text);
    EXPECT_EQ(script().getEventCount(), row.events);
    EXPECT_EQ(debug.count("TimeStamp::read - unknow scriptFileCommand"), 0) << "every report names file and line";
    int reports = 0;
    // rfind from position 0 matches only at the start of the line, and the prefix stops before the
    // wording that follows "unknow", so reports of any kind are counted.
    for (const std::string& line : debug.lines()) reports += line.rfind("TimeStamp::read - unknow", 0) == 0;
    EXPECT_EQ(reports, row.reports);
    if (row.reports > 0) {
      EXPECT_GE(reportsOfLine(row.firstLine), 1);
      // The user reads one line for them all.
      ASSERT_EQ(debug.consoleLines().size(), 1u);
      EXPECT_EQ(debug.consoleLines()[0],
                told("TimingScriptFile::read - unknown command dropped", "script", row.firstLine, row.reports - 1));
    } else {
      // The console need not be empty here, as the zero-byte script has its own message about an
      // empty file.
      for (const std::string& line : debug.consoleLines()) EXPECT_EQ(line.find("unknown command"), std::string::npos);
    }
    EXPECT_FALSE(sysIsQuitRequested()) << "a bad line does not end the show";
  }
}

// A script cut off inside an event keeps what it read, the event as far as
// it goes (missing numbers at 0), and says so once; zero bytes are an empty
// file; blanks and comments alone are no fault.
TEST_F(TimingScriptTest, DamagedScriptsAreToldOnceNamingTheFile) {
  const char* cut = "TimingScriptFile::read - file ends inside an event";
  const struct {
    const char* what;
    const char* text;
    // An event counts once its command is known, even without its arguments: "0 cam =" gives one,
    // while the lone time 7 gives none.
    int events;
    const char* told;  // the console line without the file, null for none
    int line;          // the line it names, 0 for none
    // The six words of the garbage row are read in pairs as time and command, giving three faults:
    // the first is named and 2 are left over.
    int more;          // faults of its kind after the first
  } rows[] = {
      {"zero bytes", "", 0, "TimingScriptFile::read - empty file:", 0, 0},
      {"only blanks and comments", "  \n# only comments\n\t# and blanks\n", 0, nullptr, 0, 0},
      {"cut after a time", "1 cam = A\n7", 1, cut, 2, 0},
      {"cut inside a colour", "0 cam = A\n\n3 fog color 0.3 0.5", 2, cut, 3, 0},
      {"cut before a fade time", "1 ambientLight 1 1 1 time", 1, cut, 1, 0},
      {"cut before a camera name", "0 cam =\n", 1, cut, 1, 0},
      {"complete to its last token", "0 cam = A\n18 end", 2, nullptr, 0, 0},
      {"garbage", "this is not a timing script\n", 0, "TimingScriptFile::read - unknown command dropped", 1, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    debug.clear();
    read(row.text);
    EXPECT_EQ(script().getEventCount(), row.events);
    EXPECT_FALSE(sysIsQuitRequested());
    if (row.told == nullptr) {
      EXPECT_TRUE(debug.consoleLines().empty());
      continue;
    }
    ASSERT_EQ(debug.consoleLines().size(), 1u);
    EXPECT_EQ(debug.consoleLines()[0], told(row.told, "script", row.line, row.more));
  }
  // Reads the cut colour by itself so that the event has index 0: the two numbers present are kept
  // and blue stays 0.
  read("3 fog color 0.3 0.5");
  EXPECT_TRUE(near(script().getEvent(0)->fogColor, 0.3f, 0.5f, 0.0f));
}

// A token of any length is quoted in a message by its start and its length.
TEST_F(TimingScriptTest, AHugeTokenIsQuotedByItsStartAndLength) {
  // About ten million digits standing where the time belongs. The unknown "sky" after them forces
  // a report that quotes the token, and "1 end" must still be read.
  const std::string huge(10 << 20, '7');
  read(huge + " sky\n1 end\n");
  EXPECT_EQ(script().getEventCount(), 1);
  const std::string report = "TimeStamp::read - unknow scriptFileCommand" + std::string(256, '7') + "... (" +
                             std::to_string(huge.size()) + " characters) (" + misc.file("script.txt") + " line 1)";
  EXPECT_TRUE(debug.contains(report));
  // The limit leaves room for the 256 quoted characters, the wording and the path, and fails if
  // any message carries the whole token.
  for (const std::string& line : debug.lines()) EXPECT_LT(line.size(), 1000u);
}

TEST_F(TimingScriptTest, AMissingScriptIsFatalAndGivesNoEvents) {
  script().read("nothing");
  EXPECT_EQ(script().getEventCount(), 0);
  EXPECT_TRUE(debug.contains("TimingScriptFile::read - file not found:nothing"));
}

}  // namespace

namespace {

// The capture is set up before the read so that no message escapes it. The event count matters
// too, since a missing file would also give no unknown-command reports.
TEST(DefaultTimingScript, ReadsWithoutAReport) {
  DefaultDataScope data;
  DebugCapture debug;
  TimingScriptFile script;
  script.read("script");
  EXPECT_GT(script.getEventCount(), 0);
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("TimeStamp::read"), std::string::npos) << line;
  EXPECT_FALSE(debug.contains("TimingScriptFile::read - file not found:script"));
}

}  // namespace
