/*
 * Drains the calling thread's message queue and posts quit requests.
 */
#include "app/MessagePump.h"

#include "platform/sys/Quit.h"
#include "platform/win/WinUser.h"

void MessagePump::dispatchPending() {
  MSG message{};
  // The null window matches all windows of this thread.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void MessagePump::requestQuit() { PostQuitMessage(0); }
