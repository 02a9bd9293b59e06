#include "app/WinMain.h"

#include "app/Application.h"
#include "app/Clock.h"
#include "app/ProgramServices.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "foundation/System.h"
#include "foundation/wContainer.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sys/Timing.h"
#include "rendering/Renderer.h"

namespace {

constexpr UINT kSdkVersion = 120;
constexpr const char* kTitle = "TRVN/Ysel";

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

void runApplication(const StartSettings& settings) {
  soundSystem.initSetSoundDriver(soundDriverIndex);
  application = new Application;
  application->create(settings);
  while (application->isRunning()) {
    application->pumpMessages();
    application->tick();
    Sleep(2);
  }
  delete application;
  application = nullptr;
  releaseDirect3D();
}

}  // namespace

void takeCommandLine(const String& commandLine) {
  if (commandLine.length() == 0) return;
  iniFile.setString("loadedObject", commandLine.getFileName());
  String extension = commandLine.getExtension().toLower();
  if (extension == "vyn") {
    iniFile.setString("objectPath", commandLine.getPath());
  } else if (extension == "wrl") {
    iniFile.setString("vrmlPath", commandLine.getPath());
  }
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
  initSystem();
  initMath();
  Clock::reset();
  initFileIO();
  soundSystem.init();
  iniFile.loadIniFile("demo");
  connectMidiServices();
  fileContainer.setup(iniFile.getString("containerFileName"), iniFile.getBool("generateContainer"));
  takeCommandLine(commandLine != nullptr ? commandLine : "");

  direct3DInterface = Direct3DCreate8(kSdkVersion);
  if (direct3DInterface == nullptr) {
    warningBox("Couldn't create Direct3D8 interface probably need to set drivers");
    return 0;
  }
  HWND dialog = openStartDialog(instance);
  // Without the dialog nothing has been chosen: start-up ends here.
  if (dialog == nullptr) {
    releaseDirect3D();
    return 0;
  }
  runStartDialog(dialog);
  if (startDialogCancelled) {
    releaseDirect3D();
    return 0;
  }
  if (resolutionIndex < 0 || resolutionIndex >= displayModes.getCount()) {
    warningBox("ModeSelection failed");
    releaseDirect3D();
    return 0;
  }
  if (textures16BitOption) defaultTextureFormat.set15Bit(true);
  runApplication(settingsFromDialog(instance));
  fileContainer.save();
  return 0;
}
