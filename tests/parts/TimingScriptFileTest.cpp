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

class TimingScriptTest : public ScriptFileTest {
 protected:
  void read(const std::string& text) {
    write("script", text);
    made = std::make_unique<TimingScriptFile>();
    made->read("script");
  }
  std::unique_ptr<TimingScriptFile> made = std::make_unique<TimingScriptFile>();
  TimingScriptFile& script() { return *made; }
};

bool near(const Vector& v, float x, float y, float z) {
  return std::abs(v.x - x) < 1e-6f && std::abs(v.y - y) < 1e-6f && std::abs(v.z - z) < 1e-6f;
}

TEST_F(TimingScriptTest, EachLineGivesItsEvent) {
  const struct {
    const char* line;
    int type;
    float time;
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
  std::string text;
  for (const auto& row : rows) text += std::string(row.line) + "\n";
  read(text);
  ASSERT_EQ(script().getEventCount(), static_cast<int>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].line);
    const TimeStamp& event = *script().getEvent(static_cast<int>(i));
    EXPECT_EQ(event.type, rows[i].type);
    EXPECT_FLOAT_EQ(event.time, rows[i].time);
    EXPECT_TRUE(rows[i].fields(event));
  }
  EXPECT_EQ(script().nextIndex, 0);
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("TimeStamp::read"), std::string::npos) << line;
}

TEST_F(TimingScriptTest, AnUnknownCommandIsReportedWithItsLineAndDropped) {
  const struct {
    const char* text;
    int events;
    int reports;
    int firstLine;
  } rows[] = {
      {"1 cam = A\n\n# sky\n2 sky\n3 end\n", 2, 1, 4},
      {"1 cam = A\n7", 1, 1, 2},  // cut off after a time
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
    for (const std::string& line : debug.lines()) reports += line.rfind("TimeStamp::read - unknow", 0) == 0;
    EXPECT_EQ(reports, row.reports);
    if (row.reports > 0) {
      EXPECT_GE(reportsOfLine(row.firstLine), 1);
    }
    EXPECT_FALSE(sysIsQuitRequested()) << "a bad line does not end the show";
  }
}

TEST_F(TimingScriptTest, AMissingScriptIsFatalAndGivesNoEvents) {
  script().read("nothing");
  EXPECT_EQ(script().getEventCount(), 0);
  EXPECT_TRUE(debug.contains("TimingScriptFile::read - file not found:nothing"));
}

}  // namespace

namespace {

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
