#pragma once
// The debug-output channel. Text arrives in pieces (a diagnostic and then its
// line break); each finished line goes to stderr in one write, so lines from
// the program stay whole. Tests can capture the lines through a sink.
#include <functional>
#include <string>

void OutputDebugStringA(const char* text);

// Receives every finished line (without its line break). While a sink is
// set, lines still go to stderr unless `echo` is false.
using DebugLineSink = std::function<void(const std::string& line)>;
void sysSetDebugSink(DebugLineSink sink, bool echo = false);
void sysClearDebugSink();
// Emits a pending partial line, as if a line break had followed it.
void sysFlushDebugOutput();
