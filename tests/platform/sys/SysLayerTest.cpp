// The sys layer: debug output lines, diagnostics, stop signals, quoted input,
// fault injection, the performance counter, and the huge-page tunable.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/Diagnostics.h"
#include "foundation/String.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/HeapPages.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/sys/Timing.h"
#include "support/DebugCapture.h"

namespace {

TEST(DebugOutputTest, PiecesBecomeWholeLines) {
  DebugCapture capture;
  OutputDebugStringA("Class::method - ");
  OutputDebugStringA("text");
  EXPECT_TRUE(capture.lines().empty());
  OutputDebugStringA("\nsecond\n\n");
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0], "Class::method - text");
  EXPECT_EQ(capture.lines()[1], "second");
  EXPECT_EQ(capture.lines()[2], "");
}

// Lines written in pieces by several threads at once stay whole, each
// thread's own.
TEST(DebugOutputTest, ThreadsWritingAtOnceKeepTheirLinesWhole) {
  DebugCapture capture;
  constexpr int kLines = 2000;
  auto writer = [](const char* name) {
    for (int i = 0; i < kLines; ++i) {
      OutputDebugStringA(name);
      OutputDebugStringA(" - line ");
      OutputDebugStringA((std::to_string(i) + "\n").c_str());
    }
  };
  std::thread first(writer, "first");
  std::thread second(writer, "second");
  first.join();
  second.join();
  int next[2] = {0, 0};
  for (const std::string& line : capture.lines()) {
    const int thread = line.rfind("first - line ", 0) == 0 ? 0 : 1;
    const std::string expected = (thread == 0 ? "first" : "second") + std::string(" - line ") +
                                 std::to_string(next[thread]++);
    ASSERT_EQ(line, expected);
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sysTakeQuitRequest();
    sysSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
  }
  void TearDown() override {
    sysSetMessageBoxHook(nullptr);
    sysTakeQuitRequest();
  }
  std::vector<MessageBoxRecord> boxes;
};

TEST_F(DiagnosticsTest, FatalErrorLogsShowsABoxAndRequestsQuit) {
  DebugCapture capture;
  fatalError(String("wFile::read - error"));
  EXPECT_TRUE(capture.contains("wFile::read - error"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "wFile::read - error");
  EXPECT_EQ(boxes[0].caption, "wFile::read - error");
  EXPECT_FALSE(boxes[0].shown);  // headless: the log line only
  EXPECT_EQ(capture.consoleLines(), std::vector<std::string>{"wFile::read - error"});
  EXPECT_TRUE(sysIsQuitRequested());
  EXPECT_EQ(sysQuitExitCode(), fatalErrorExitStatus);
  // The request is sticky until a consumer takes it, and a normal quit
  // posted meanwhile does not hide the failure.
  PostQuitMessage(0);
  EXPECT_TRUE(sysIsQuitRequested());
  EXPECT_EQ(sysQuitExitCode(), fatalErrorExitStatus);
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_FALSE(sysIsQuitRequested());
  PostQuitMessage(0);
  EXPECT_EQ(sysQuitExitCode(), 0) << "a new request starts afresh";
}

TEST_F(DiagnosticsTest, TraceAndWarningBox) {
  DebugCapture capture;
  trace("Renderer::reset - trace");
  EXPECT_EQ(capture.lines().back(), "Renderer::reset - trace");
  EXPECT_TRUE(boxes.empty());
  capture.clear();
  warningBox("ModeSelection failed");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ZirivIzozedu");
  EXPECT_EQ(boxes[0].type & 0xF0u, MB_ICONWARNING);
  EXPECT_TRUE(capture.lines().empty());  // a warning box writes no debug line
  EXPECT_FALSE(sysIsQuitRequested());
}

// The debug channel stays off the console unless asked for; a user warning
// is a trace and a console line of its own, written once either way: when
// the trace itself reaches stderr (a shown channel whose lines no sink holds
// back), it is the console line. A console warning is a console line and no
// trace, however the channel is shown.
TEST_F(DiagnosticsTest, UserWarningReachesTheConsoleOnce) {
  const bool shownBefore = sysDebugOutputShown();
  struct Case {
    bool shown;
    bool echoed;
    bool ownConsoleLine;
  } cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shown << " echoed " << c.echoed);
    DebugCapture capture;
    std::vector<std::string> traced;
    sysSetDebugSink([&traced](const std::string& line) { traced.push_back(line); }, c.echoed);
    sysSetDebugOutputShown(c.shown);
    trace("Class::method - a trace");
    userWarning("Class::method - damaged");
    consoleWarning("Class::method - told the user");
    sysSetDebugOutputShown(shownBefore);
    EXPECT_EQ(traced, (std::vector<std::string>{"Class::method - a trace", "Class::method - damaged"}));
    std::vector<std::string> console{"Class::method - told the user"};
    if (c.ownConsoleLine) console.insert(console.begin(), "Class::method - damaged");
    EXPECT_EQ(capture.consoleLines(), console);
  }
  EXPECT_TRUE(boxes.empty());
}

// One console line per fault, however often it is met (one missing picture
// that several effects load): the debug channel and the boxes keep one for
// each time.
TEST_F(DiagnosticsTest, AFaultMetAgainIsOneConsoleLine) {
  DebugCapture capture;
  for (int i = 0; i < 3; ++i) {
    fatalError("RM_Texture::load - file not found:sky");
    userWarning("CubeTexture::init - faces of different sizes:sky");
    consoleWarning("Class::method - damaged file:a");
  }
  consoleWarning("Class::method - damaged file:b");
  EXPECT_EQ(capture.count("RM_Texture::load - file not found:sky"), 3);
  EXPECT_EQ(capture.count("CubeTexture::init - faces of different sizes:sky"), 3);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(capture.consoleLines(),
            (std::vector<std::string>{"RM_Texture::load - file not found:sky",
                                      "CubeTexture::init - faces of different sizes:sky",
                                      "Class::method - damaged file:a", "Class::method - damaged file:b"}));
}

int stopRoutineRuns = 0;
void countStopRoutine() { ++stopRoutineRuns; }

// The stop routine of a long step runs at the first step after a stop
// signal, once, and never without a signal or without a routine.
TEST(StopSignalTest, TheStopRoutineRunsOnceAtTheFirstStepAfterASignal) {
  stopRoutineRuns = 0;
  sysSetStopRoutine(countStopRoutine);
  sysHonourStopSignal();
  EXPECT_EQ(stopRoutineRuns, 0) << "no signal yet";
  sysSetStopSignal(SIGTERM);
  sysHonourStopSignal();
  sysHonourStopSignal();
  EXPECT_EQ(stopRoutineRuns, 1);
  sysSetStopRoutine(nullptr);
  sysHonourStopSignal();
  EXPECT_EQ(stopRoutineRuns, 1) << "no routine: the steps go on";
  sysSetStopSignal(0);
}

// Outside text in a message: whole up to 256 characters, else its first 256
// and how long it was; control characters escaped, so that it stays on its
// line.
TEST(QuotedInputTest, LongTextIsCutAndSaysItsLength) {
  const std::string start(256, 'x');
  const struct {
    std::string text;
    std::string quoted;
  } rows[] = {
      {"", ""},
      {"camStart", "camStart"},
      {start, start},
      {start + "y", start + "... (257 characters)"},
      {start + std::string(10 << 20, 'y'), start + "... (10486016 characters)"},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"a\tb\x01\x1f\x7f", "a\\tb\\x01\\x1F\\x7F"},
      {"\xc3\xa9t\xc3\xa9 \\ \"", "\xc3\xa9t\xc3\xa9 \\ \""},
      {std::string(255, 'x') + "\n\n", std::string(255, 'x') + "\\n... (257 characters)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(quotedInput(String(row.text.c_str())).getChars(), row.quoted) << row.text.size();
    EXPECT_EQ(quotedInput(row.text.data(), static_cast<int>(row.text.size())).getChars(), row.quoted);
  }
  // Characters given by length need no zero after them; a zero among them
  // is shown too.
  EXPECT_STREQ(quotedInput("camStart and more", 3).getChars(), "cam");
  EXPECT_STREQ(quotedInput("a\0b", 3).getChars(), "a\\x00b");
}

TEST(FaultInjectionTest, ArmedCountsRunDown) {
  sysClearFaults();
  EXPECT_FALSE(sysShouldFail("CreateDevice"));
  sysInjectFault("CreateDevice", 2);
  EXPECT_TRUE(sysShouldFail("CreateDevice"));
  EXPECT_FALSE(sysShouldFail("Present"));
  EXPECT_TRUE(sysShouldFail("CreateDevice"));
  EXPECT_FALSE(sysShouldFail("CreateDevice"));
  sysInjectFault("Present", -1);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sysShouldFail("Present"));
  sysClearFaults();
  EXPECT_FALSE(sysShouldFail("Present"));
}

TEST(TimingTest, CounterIsMonotonicAndCanFail) {
  LARGE_INTEGER a{}, b{}, f{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_GT(f.QuadPart, 0);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_GE(b.QuadPart - a.QuadPart, f.QuadPart * 2 / 1000);
  sysInjectFault("QueryPerformanceCounter");
  EXPECT_FALSE(QueryPerformanceCounter(&a));
  EXPECT_TRUE(QueryPerformanceCounter(&a));
}

}  // namespace

// The heap's huge pages are asked for once, next to the tunables a user set;
// a user's own value of that tunable, whatever it is, stays.
TEST(HeapPagesTest, TheTunableIsAddedOnceAndAUsersValueKept) {
  const struct {
    const char* current;
    const char* expected;
  } cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", ""},
      {"glibc.malloc.hugetlb=0:glibc.malloc.arena_max=2", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sysHugePageTunables(c.current), c.expected) << (c.current ? c.current : "null");
}
