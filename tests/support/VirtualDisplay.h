#pragma once
// A display of a test's own: Xvfb on the first free display number, of the
// given screen size, ended with the test; and a window manager on it (one
// that keeps the EWMH lists: the stacking order, the focused window).
// Header-only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/TimeLimit.h"

inline bool xvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }
inline bool windowManagerInstalled() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screenSize = "640x480") {
    int ready[2];
    if (pipe(ready) != 0) return;
    server = fork();
    if (server == 0) {
      close(ready[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      std::string fd = std::to_string(ready[1]);
      std::string screen = screenSize + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes its display number and a line break once it accepts
    // clients, not always in one piece.
    TimeLimit limit(30);
    std::string number;
    while (number.find('\n') == std::string::npos) {
      pollfd answer{ready[0], POLLIN, 0};
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit.remaining());
      char piece[16];
      ssize_t got = poll(&answer, 1, static_cast<int>(wait.count())) > 0 ? read(ready[0], piece, sizeof(piece)) : 0;
      if (got <= 0) break;
      number.append(piece, static_cast<size_t>(got));
    }
    number = number.substr(0, number.find('\n'));
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
      name = ":" + number;
    } else {
      ADD_FAILURE() << (limit.reached() ? limit.reachedWaitingFor("Xvfb's display number")
                                        : "Xvfb ended without a display number");
    }
    close(ready[0]);
  }
  ~VirtualDisplay() {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":<number>", empty when Xvfb did not start.
  const std::string& display() const { return name; }

 private:
  pid_t server = -1;
  std::string name;
};

// Openbox on the display, with its own settings, ended with the test. It
// has taken over once the root window names it (its check window): a window
// made before that would not be managed.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    manager = fork();
    if (manager == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("DISPLAY", display.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowManager() {
    if (manager <= 0) return;
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  pid_t manager = -1;
};
