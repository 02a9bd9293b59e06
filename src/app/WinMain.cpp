#include "app/WinMain.h"

#include "app/Application.h"
#include "app/Clock.h"
#include "app/Midi.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "foundation/SettingsReader.h"
#include "foundation/System.h"
#include "foundation/wContainer.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/sys/Timing.h"
#include "rendering/Renderer.h"

namespace {

constexpr UINT kSdkVersion = 120;
constexpr const char* kTitle = "TRVN/Ysel";
// The exit status when start-up could not get as far as the application.
constexpr int kStartFailed = 1;

// The interface is the renderer's once it has made the device; until then,
// and on every early return, it is released here.
void releaseDirect3D() {
  if (direct3DInterface == nullptr) return;
  direct3DInterface->Release();
  direct3DInterface = nullptr;
}

StartSettings settingsFromDialog(HINSTANCE instance) {
  const DisplayMode& mode = displayModes[resolutionIndex];
  StartSettings settings;
  settings.width = mode.width;
  settings.height = mode.height;
  settings.fullScreen = fullScreenOption;
  settings.stencil = stencilOption;
  settings.title = kTitle;
  settings.hInstance = instance;
  settings.softwareVertex = softwareVertexOption;
  settings.backBufferFormat = mode.format;
  settings.refreshRate = mode.refreshRate;
  settings.glow = glowOption;
  settings.adapter = adapterIndex;
  return settings;
}

// A stop signal while the settings are read (a huge file) ends the run
// there: nothing has been made yet that a quit would save.
[[noreturn]] void endWhileReadingSettings() {
  trace("WinMain - stop signal: ending while the settings are read");
  sysEndProcess(sysStopSignalExitStatus());
}

// A stop signal while the application is made (the part loading its
// files) ends the run where it is, with the saving of a quit at that point:
// the container generated so far (the MIDI recording begins only with the
// frame loop).
[[noreturn]] void endWhileStarting() {
  trace("WinMain - stop signal: ending while the part loads");
  fileContainer.save();
  sysEndProcess(sysStopSignalExitStatus());
}

// A stop signal in the frame loop ends the run where it is, between two
// frames or inside one (a frame of a huge object may take seconds), with
// the saving of a quit: the recording, then the container. The music fades
// out meanwhile, and the run ends once that has been heard. What a quit
// would put away after that (the part, the device) goes with the process.
[[noreturn]] void endInTheFrameLoop() {
  trace("WinMain - stop signal: ending in the frame loop");
  soundSystem.fadeOut();
  application->getMidi()->saveDemo();
  fileContainer.save();
  soundSystem.waitUntilSilent();
  sysEndProcess(sysStopSignalExitStatus());
}

// The exit code of the quit that ended the frame loop.
int runApplication(const StartSettings& settings) {
  soundSystem.initSetSoundDriver(soundDriverIndex);
  application = new Application;
  sysSetStopRoutine(endWhileStarting);
  application->create(settings);
  sysSetStopRoutine(endInTheFrameLoop);
  while (application->isRunning()) {
    application->pumpMessages();
    application->tick();
    Sleep(2);
  }
  // The music ends with the last picture, while the part and the window go.
  soundSystem.fadeOut();
  // A stop signal between frames reaches the loop as a quit: it ends here.
  sysHonourStopSignal();
  sysSetStopRoutine(nullptr);
  int exitCode = application->getExitCode();
  delete application;
  application = nullptr;
  releaseDirect3D();
  return exitCode;
}

// Start-up that ends before the application runs.
int endStartUp(int status) {
  releaseDirect3D();
  return sysStopSignal() != 0 ? sysStopSignalExitStatus() : status;
}

// A run's exit status: a stop signal's, else the frame loop's quit code, else
// the code of a fatal error reported while the run was put away (the
// recording, the container).
int exitStatusAfterRun(int loopExitCode) {
  if (sysStopSignal() != 0) return sysStopSignalExitStatus();
  if (loopExitCode != 0) return loopExitCode;
  return sysIsQuitRequested() ? sysQuitExitCode() : 0;
}

// Nobody would see the start dialog: say what to do instead.
bool startDialogWouldBeUnseen() {
  if (runSettings().readBool(SettingKey::fastStart) || winWindowsAreVisible()) return false;
  String path;
  buildFilePath(path, "demo", "cfg", "main");
  consoleWarning(String("WinMain - no display for the start dialog: set \"fastStart\" true in ") +
                 quotedInput(path) + " to start without it");
  return true;
}

// The container the settings name; a refused name leaves the run without one.
void setUpContainer() {
  String name;
  if (runSettings().readPlainName(SettingKey::containerFileName, name)) {
    fileContainer.setup(name, runSettings().readBool(SettingKey::generateContainer));
  } else {
    fileContainer.switchOff();
  }
}

}  // namespace

void takeCommandLine(const String& commandLine) {
  if (commandLine.length() == 0) return;
  runSettings().setString(SettingKey::loadedObject, commandLine.getFileName());
  String extension = commandLine.getExtension().toLower();
  if (extension == "vyn") {
    runSettings().setString(SettingKey::objectPath, commandLine.getPath());
  } else if (extension == "wrl") {
    runSettings().setString(SettingKey::vrmlPath, commandLine.getPath());
  }
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
  initSystem();
  initMath();
  Clock::reset();
  initFileIO();
  soundSystem.init();
  sysSetStopRoutine(endWhileReadingSettings);
  iniFile.loadIniFile("demo");
  sysSetStopRoutine(nullptr);
  setUpContainer();
  takeCommandLine(commandLine != nullptr ? commandLine : "");
  removeStaleWrites();

  // A stop signal during start-up ends it here, before anything is shown.
  if (sysStopSignal() != 0) return endStartUp(0);

  direct3DInterface = Direct3DCreate8(kSdkVersion);
  if (direct3DInterface == nullptr) {
    warningBox("Couldn't create Direct3D8 interface probably need to set drivers");
    return endStartUp(kStartFailed);
  }
  HWND dialog = openStartDialog(instance);
  // Without the dialog nothing has been chosen: start-up ends here.
  if (dialog == nullptr) return endStartUp(kStartFailed);
  if (startDialogWouldBeUnseen()) {
    DestroyWindow(dialog);
    return endStartUp(kStartFailed);
  }
  runStartDialog(dialog);
  if (startDialogCancelled) return endStartUp(0);
  if (resolutionIndex < 0 || resolutionIndex >= displayModes.getCount()) {
    warningBox("ModeSelection failed");
    return endStartUp(kStartFailed);
  }
  if (textures16BitOption) defaultTextureFormat.set15Bit(true);
  int loopExitCode = runApplication(settingsFromDialog(instance));
  fileContainer.save();
  return exitStatusAfterRun(loopExitCode);
}
