#include "app/ProgramServices.h"

#include "app/Clock.h"
#include "app/MidiServices.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"

void connectMidiServices() {
  MidiServices& services = midiServices();
  services.peekTime = [] { return Clock::peekTime(); };
  services.getString = [](const char* key) { return iniFile.getString(key); };
  services.getBool = [](const char* key) { return iniFile.getBool(key); };
  services.buildFilePath = [](const String& name, const char* extension, const char* category) {
    String path;
    buildFilePath(path, name, extension, category);
    return path;
  };
  services.registerUsedFile = [](const String& path) { registerUsedFile(path); };
}
