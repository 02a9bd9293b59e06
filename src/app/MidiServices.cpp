#include "app/MidiServices.h"

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "platform/sys/Timing.h"

namespace {

// Seconds of the performance counter since its first reading here.
double counterTime() {
  static LONGLONG origin = -1;
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  if (!QueryPerformanceCounter(&counter) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    counter.QuadPart = timeGetTime();
    frequency.QuadPart = 1000;
  }
  if (origin < 0) origin = counter.QuadPart;
  return static_cast<double>(counter.QuadPart - origin) / static_cast<double>(frequency.QuadPart);
}

MidiServices defaults() {
  MidiServices services;
  services.peekTime = counterTime;
  services.getString = [](const char* key) { return iniFile.getString(key); };
  services.getBool = [](const char* key) { return iniFile.getBool(key); };
  services.buildFilePath = [](const String& name, const char* extension, const char* category) {
    String path;
    buildFilePath(path, name, extension, category);
    return path;
  };
  services.registerUsedFile = [](const String& path) { registerUsedFile(path); };
  return services;
}

}  // namespace

MidiServices& midiServices() {
  static MidiServices services = defaults();
  return services;
}

void resetMidiServices() { midiServices() = defaults(); }
