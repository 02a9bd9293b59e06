#pragma once
// The system's diagnostics. Every text has the form "Class::method - text".
//  - trace: the text and a line break on the debug-output channel.
//  - fatalError: the same, then a message box whose text and caption are both
//    the text, then the quit request with exit code fatalErrorExitStatus;
//    the caller goes on as far as it can and returns its failure value.
//  - userWarning: a trace that a user must read as well (a cube texture of
//    uneven faces, a container missing in the using mode): the trace once,
//    and the text as a console line of its own, since the debug channel is
//    not shown by default.
//  - consoleWarning: a message of ours for the user that is no trace (a
//    damaged or refused file, no audio device): one console line, nothing on
//    the debug channel. So a fault that its reader traces where it meets it
//    reaches the console through consoleWarning (one line for the file, with
//    a count), and the debug channel holds only that trace.
//  - warningBox: a plain warning box (caption "ZirivIzozedu"), nothing else.
// The fatal error's text reaches the console through its message box.
//
// Outside text quoted in a message (a name, a token, a path) goes through
// quotedInput, so that no message carries a whole file or breaks its line:
// longer than quotedInputLength characters, it is cut there and says how
// long it was, and control characters are written escaped.
class String;

// The exit status of a run ended by a fatal error.
constexpr int fatalErrorExitStatus = 1;

void trace(const char* text);
void trace(const String& text);
void fatalError(const char* text);
void fatalError(const String& text);
void userWarning(const char* text);
void userWarning(const String& text);
void consoleWarning(const char* text);
void consoleWarning(const String& text);
void warningBox(const char* text);

constexpr int quotedInputLength = 256;
// The text as it is, or its first quotedInputLength characters followed by
// "... (<length> characters)"; a line break, tab or carriage return is
// written "\n", "\t", "\r", any other control character (a zero byte
// included) "\xNN".
String quotedInput(const String& text);
// The same for `length` characters at `text`, which need not end in a zero.
String quotedInput(const char* text, int length);

// " (<why>)", or nothing when `why` is empty: the reason a message gives
// after what failed ("damaged VYN file (record count 9 does not fit the
// file):ship").
String because(const String& why);
