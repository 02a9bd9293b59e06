#pragma once
// The shell's message services for code that runs outside the frame loop:
// the loading screen pumps the window's messages while a part loads, and a
// part may ask the program to end (a script's end, for one).
class MessagePump {
 public:
  // Dispatches every window and input message that is waiting, without
  // waiting for more. A pending quit request is left for the frame loop,
  // which ends at its next pump.
  static void dispatchPending();
  // Asks the program to end: the frame loop stops at its next pump.
  static void requestQuit();
};
