#pragma once
// Application: the main window, the Renderer, the Midi object and the one
// part chosen by the setting "mode". It runs the frame loop (pump, MIDI to
// the part, clock, update, render, present) and turns keys and mouse into
// calls on the part: Escape quits, Space pauses while held, A asks the part
// for a screenshot, F11 switches between a window and 640 x 480 full screen.
#include <cstdint>
#include <vector>

#include "app/ApplicationGlobals.h"
#include "app/StartSettings.h"
#include "foundation/Object.h"
#include "platform/win/WinUser.h"
#include "rendering/TextureFormat.h"

class MainPart;
class Midi;
class Renderer;

class Application : public Object {
 public:
  // The modes and the maker of their parts, which the player registers
  // (parts/PartFactory.h); without a maker no part is made. The setting
  // "mode" is read once for each mode, in the order of `modes`, until one
  // matches; `makePart` then makes its part.
  struct PartFactory {
    std::vector<int> modes;
    MainPart* (*makePart)(int mode, Renderer* renderer) = nullptr;
  };
  static void setPartFactory(const PartFactory& factory);
  // Test seam of the player: after this many presented frames the
  // application asks to quit (with a trace saying so); 0 never.
  static void setFrameLimit(int frames);

  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void create(const StartSettings& settings);
  void createRenderer();
  void createPart(const StartSettings& settings);
  void destroyPart();

  void pumpMessages();
  void tick();
  void frame();
  void update();
  void render();

  bool isRunning() const { return running; }
  // The exit code of the quit that ended the frame loop (0 until then).
  int getExitCode() const { return exitCode; }
  bool isActive() const { return active; }
  void setActive(bool isActive);
  void setPaused(bool paused);
  void resize(int width, int height);
  bool isFullScreen() const;
  int32_t getClientWidth() const { return clientWidth; }
  int32_t getClientHeight() const { return clientHeight; }

  void keyDown(int virtualKey);
  void keyUp(int virtualKey);
  void mouseMove(float x, float y);
  void mouseLeft(bool released);
  void mouseMiddle(bool released);
  void mouseRight(bool released);

  HWND getWindow() const { return hWnd; }
  Renderer* getRenderer() const { return renderer; }
  MainPart* getPart() const { return part; }
  Midi* getMidi() const { return midi; }

 private:
  void waitForSyncSignal();
  void handOverMidi();
  void measureFrameRate();
  void drawFrame();
  // The part that hears keys and mouse: none until its create and load have
  // returned.
  MainPart* inputPart() const { return partReady ? part : nullptr; }

  bool fullScreen = false;
  bool stencil = false;
  bool softwareVertex = false;
  int32_t adapter = 0;
  bool active = false;
  int32_t refreshRate = 0;
  HINSTANCE hInstance = nullptr;
  HWND hWnd = nullptr;
  bool running = false;
  int exitCode = 0;
  Renderer* renderer = nullptr;
  TextureFormat backBufferFormat;
  int32_t width = 0;
  int32_t height = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  MainPart* part = nullptr;
  bool partReady = false;
  Midi* midi = nullptr;

  // Frame-rate measurement and the "noRender" setting of the first frame.
  bool firstRender = true;
  bool noRender = false;
  double rateStart = 0.0;
  int32_t framesCounted = 0;
  int32_t framesPresented = 0;
};

// The main window's procedure; forwards what it handles to `application`.
LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
