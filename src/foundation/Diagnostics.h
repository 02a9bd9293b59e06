#pragma once
// The system's diagnostics. Every text has the form "Class::method - text".
//  - trace: the text and a line break on the debug-output channel.
//  - fatalError: the same, then a message box whose text and caption are both
//    the text, then the quit request with exit code fatalErrorExitStatus;
//    the caller goes on as far as it can and returns its failure value.
//  - warningBox: a plain warning box (caption "ZirivIzozedu"), nothing else.
class String;

// The exit status of a run ended by a fatal error.
constexpr int fatalErrorExitStatus = 1;

void trace(const char* text);
void trace(const String& text);
void fatalError(const char* text);
void fatalError(const String& text);
void warningBox(const char* text);
