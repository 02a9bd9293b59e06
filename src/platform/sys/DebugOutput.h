#pragma once
// The debug-output channel.
//
// The debug channel carries every diagnostic and trace. Text arrives in pieces
// (a diagnostic and then its line break); each finished line is written in
// one piece, so lines from the program stay whole, also when several threads
// write. Like a debugger's output window it is not shown to a user: its lines
// reach stderr only when the environment variable ZD_DEBUG_OUTPUT is set (to
// anything but "0"). Tests capture the lines through a sink. What a user
// reads is the console (Console.h).
#include <functional>
#include <string>

void OutputDebugStringA(const char* text);

// Receives every finished line (without its line break). While a sink is
// set, lines still go to stderr (when shown) unless `echo` is false.
using DebugLineSink = std::function<void(const std::string& line)>;
void sysSetDebugSink(DebugLineSink sink, bool echo = false);
void sysClearDebugSink();
// Emits a pending partial line, as if a line break had followed it.
void sysFlushDebugOutput();
// Whether the debug channel's lines reach stderr (ZD_DEBUG_OUTPUT, read
// once); the test seam sets it.
bool sysDebugOutputShown();
void sysSetDebugOutputShown(bool shown);
// Whether a finished debug line reaches stderr now: the channel is shown and
// no sink holds its lines back.
bool sysDebugLinesReachConsole();
