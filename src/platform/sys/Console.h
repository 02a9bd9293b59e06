#pragma once
// The console: what a user reads, on stderr, always. It gets the lines a
// user must know of (fatal errors, damaged or refused files, no audio
// device), one line for each: a line already written once is not written
// again (the debug channel, DebugOutput.h, keeps every repeat).
#include <functional>
#include <string>

// One line on the console (stderr), in one write, unless the same line was
// written before.
void sysWriteConsoleLine(const char* text);
// A change of state (a device lost, a device back) is no repeated fault:
// its line is written every time it happens.
void sysWriteConsoleStateLine(const char* text);

// Test seam: receives every console line written (nullptr stops), without
// its line break. With `echo` false the sink writes what it wants shown
// itself.
using ConsoleLineSink = std::function<void(const std::string& line)>;
void sysSetConsoleSink(ConsoleLineSink sink, bool echo = true);
// Test seam: the lines written so far count as not written.
void sysForgetConsoleLines();

// `line` and its line break on stderr in one write, as it is: the console's
// lines, and the debug channel's when they are shown.
void sysWriteStderrLine(const std::string& line);
