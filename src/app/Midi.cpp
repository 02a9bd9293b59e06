#include "app/Midi.h"

#include <string>

#include "app/MidiServices.h"
#include "foundation/Diagnostics.h"
#include "foundation/System.h"
#include "foundation/wFile.h"
#include "platform/dmusic/DirectMusic.h"

namespace {

// The description as the settings compare it: each UTF-16 unit narrowed to
// its low 8 bits, up to the first unit whose low 8 bits are 0.
String portName(const DMUS_PORTCAPS& caps) {
  String name;
  for (DWORD i = 0; i < DMUS_MAX_DESCRIPTION; ++i) {
    char c = static_cast<char>(caps.wszDescription[i] & 0xFF);
    if (c == 0) break;
    name.append(c);
  }
  return name;
}

// The JACK server a port's description names: "client:port (JACK mine)"
// gives "mine"; empty for a port of another kind.
String jackServerOf(const String& description) {
  const std::string text = description.getChars();
  const std::string opening = " (JACK ";
  const size_t at = text.rfind(opening);
  if (at == std::string::npos || text.empty() || text.back() != ')') return String();
  return String(text.substr(at + opening.size(), text.size() - at - opening.size() - 1).c_str());
}

// What the enumeration found, for a performer whose port did not open: the
// input ports by name, and a JACK server other than the listed one's.
String foundPortsText(const String& wanted, const Array<String>& found) {
  if (found.getCount() == 0) return "; no MIDI input port was found";
  String text = "; the ports found:";
  bool listed = false;
  const String wantedServer = jackServerOf(wanted);
  for (int32_t i = 0; i < found.getCount(); ++i) {
    text = text + (i == 0 ? " \"" : ", \"") + quotedInput(found[i]) + "\"";
    if (jackServerOf(found[i]) == wantedServer) listed = true;
  }
  if (wantedServer.length() > 0 && !listed) {
    text = text + "; the JACK ports listed are the server's that JACK_DEFAULT_SERVER names, not the server \"" +
           quotedInput(wantedServer) + "\"";
  }
  return text;
}

// The line of live input without a port: the port asked for by name, or that
// none was (no port has an empty description, so an empty setting is one
// not set), and what was found instead.
String noPortLine(const String& wanted, const Array<String>& found) {
  if (wanted.length() == 0) {
    return String("Midi::init - no MIDI input port opened, the setting \"midiInputPort\" is not set: the show runs "
                  "without live input") +
           foundPortsText(wanted, found);
  }
  return String("Midi::init - no MIDI input port opened for the setting \"midiInputPort\", the show runs without "
                "live input:") +
         quotedInput(wanted) + foundPortsText(wanted, found);
}

}  // namespace

Midi::~Midi() {
  if (directMusic != nullptr) directMusic->Release();
  directMusic = nullptr;
  saveDemo();
}

void Midi::init() {
  directMusic = createDirectMusic();
  if (directMusic != nullptr) {
    if (FAILED(directMusic->SetDirectSound(nullptr, nullptr))) fatalError("Midi::init - couldn't set direct sound");
    getInPorts();
    if (FAILED(directMusic->Activate(TRUE))) fatalError("Midi::init - couldn't activate all ports");
  }
  // Live input was asked for: without a port the show runs on, untouched
  // by any keyboard, and the user should know why.
  if (ports.getCount() == 0) consoleWarning(noPortLine(midiServices().getString(SettingKey::midiInputPort), foundPorts));
}

void Midi::getInPorts() {
  if (directMusic == nullptr) return;
  String wanted = midiServices().getString(SettingKey::midiInputPort);
  foundPorts.clear();
  for (DWORD i = 0;; ++i) {
    DMUS_PORTCAPS caps{};
    caps.dwSize = sizeof(DMUS_PORTCAPS);
    HRESULT result = directMusic->EnumPort(i, &caps);
    if (result != S_OK) break;
    String name = portName(caps);
    trace(String("found port:") + quotedInput(name));
    if (caps.dwClass == DMUS_PC_INPUTCLASS) foundPorts.add(name);
    if (caps.dwClass != DMUS_PC_INPUTCLASS || name != wanted) continue;
    trace(String("using port:") + quotedInput(wanted));
    DMUS_PORTPARAMS parameters{};
    parameters.dwSize = sizeof(DMUS_PORTPARAMS);
    IDirectMusicPort* port = nullptr;
    if (FAILED(directMusic->CreatePort(caps.guidPort, &parameters, &port, nullptr)) || port == nullptr) {
      fatalError("Midi::getInPorts - couldn't create inPort");
      continue;
    }
    ports.add(RefPtr<MidiPort>(new MidiPort(this, static_cast<int32_t>(i), port)));
  }
}

MidiPort* Midi::getPort(int32_t i) {
  if (i < 0 || i >= ports.getCount()) return nullptr;
  return ports[i].get();
}

float Midi::getController(int32_t, int32_t index) {
  MidiPort* port = getPort(0);
  if (port == nullptr || index < 0 || index >= MidiPort::controllerCount) return 0.0f;
  return port->getController(index).getValue();
}

int32_t Midi::getSyncValue() {
  MidiPort* port = getPort(0);
  return port != nullptr ? port->getSyncValue() : 0;
}

int32_t Midi::getNote(int32_t index) {
  MidiPort* port = getPort(0);
  return port != nullptr ? port->getNote(index) : 0;
}

namespace {

// A stream's file is named by "demoFileName"; a name that setting refused
// leaves none.
String noStreamFile(const char* what) {
  return String(what) + ": no file, the setting \"demoFileName\" names none that may be used";
}

}  // namespace

void Midi::setDemoFileName(const String& name) { demoPath = midiServices().buildFilePath(name, "dmo", "demo"); }

void Midi::loadDemo() {
  replay = true;
  if (demoPath.length() == 0) {
    fatalError(noStreamFile("Midi::loadDemo - no recorded stream to replay"));
  } else {
    wFile file(demoPath, false);
    demo.import(file);
    if (file.isOpened()) file.close();
  }
  ports.add(RefPtr<MidiPort>(new MidiPort(this, 0, nullptr)));
}

void Midi::saveDemo() {
  if (replay || !midiServices().getBool(SettingKey::saveDemo)) return;
  // A file that cannot be created and one that cannot be written to the end
  // (a full disk) are the same failure; either way the previous file stays.
  if (demoPath.length() == 0) {
    fatalError(noStreamFile("Midi::saveDemo - couldn't write the recording"));
    return;
  }
  // A run that recorded nothing (no port, no key played) would replace a
  // performance with nothing; where there is no stream yet, the empty one
  // asked for harms nothing.
  const bool recordedNothing = demo.getCount() == 0;
  if (recordedNothing && midiServices().fileExists(demoPath)) {
    consoleWarning(String("Midi::saveDemo - no event recorded, the stream file is kept as it was:") +
                   quotedInput(demoPath));
    return;
  }
  wFile file(demoPath, true);
  bool written = file.isOpened();
  if (written) {
    demo.serialize(file);
    file.close();
    written = !file.isDamaged();
  }
  if (!written) {
    fatalError(String("Midi::saveDemo - couldn't write the recording") + because(file.getDamage()) + " " +
               quotedInput(demoPath));
    return;
  }
  midiServices().registerUsedFile(demoPath);
  if (recordedNothing) {
    consoleWarning(String("Midi::saveDemo - no event recorded, an empty stream written:") + quotedInput(demoPath));
  }
}
