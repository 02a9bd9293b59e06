#pragma once
// The debug-output channel and the console.
//
// The debug channel carries every diagnostic and trace. Text arrives in pieces
// (a diagnostic and then its line break); each finished line is written in
// one piece, so lines from the program stay whole, also when several threads
// write. Like a debugger's output window it is not shown to a user: its lines
// reach stderr only when the environment variable ZD_DEBUG_OUTPUT is set (to
// anything but "0"). Tests capture the lines through a sink.
//
// The console is what a user reads: stderr, always. It gets the lines a user
// must know of (fatal errors, damaged or refused files, no audio device),
// one line for each: a line already written once is not written again (the
// debug channel keeps every repeat).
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

// One line on the console (stderr), in one write, unless the same line was
// written before.
void sysWriteConsoleLine(const char* text);
// Test seam: receives every console line written (nullptr stops). With
// `echo` false the sink writes what it wants shown itself.
void sysSetConsoleSink(DebugLineSink sink, bool echo = true);
// Test seam: the lines written so far count as not written.
void sysForgetConsoleLines();
