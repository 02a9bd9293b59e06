/*
 * Creates the root DirectMusic object and, through it, the ports and buffers a caller reads MIDI
 * with. CoCreateInstance hands out the object, EnumPort takes a snapshot of the ports, and
 * CreatePort looks its GUID up in that snapshot, so a port must be enumerated before it can be
 * opened. Objects handed out start with one reference that belongs to the caller. Apart from
 * enumeration, the interface calls and CoCreateInstance ask sysShouldFail whether to report a
 * failure.
 */
#include "platform/dmusic/DirectMusic.h"

#include <cstring>
#include <vector>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/FaultInjection.h"

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID CLSID_DirectMusic = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID IID_IDirectMusic = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

ULONG DirectMusicUnknown::AddRef() { return ++references; }

// The count is copied first because the member is gone after the delete. It is a plain integer, so
// calls on one object must not overlap between threads.
ULONG DirectMusicUnknown::Release() {
  ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

namespace dmusic {
namespace {

// A port's GUID names the kind of port and its id, so CreatePort finds the
// port enumerated under it.
constexpr uint32_t portGuidTag = 0x7A644D50;

// Built from kind and id alone, so the same port gets the same GUID in a later snapshot if its id
// is unchanged. The id is stored low byte first: 0x0102 becomes 02 01 00 00.
GUID portGuid(const PortEntry& entry) {
  GUID guid = {portGuidTag, static_cast<uint16_t>(static_cast<int>(entry.kind) + 1), 0, {}};
  auto id = static_cast<uint32_t>(entry.id);
  for (int i = 0; i < 4; ++i) guid.Data4[i] = static_cast<uint8_t>(id >> (8 * i));
  return guid;
}

void fillCaps(const PortEntry& entry, DMUS_PORTCAPS* caps) {
  // The caller's size field is saved across the memset that clears the rest.
  DWORD size = caps->dwSize;
  std::memset(caps, 0, sizeof(*caps));
  caps->dwSize = size;
  caps->guidPort = portGuid(entry);
  caps->dwClass = entry.portClass;
  caps->dwMaxChannelGroups = 1;
  size_t units = entry.description.size();
  // Leaves room for the terminator: a description of 200 units is cut to 127, with the zero at
  // index 127.
  if (units > DMUS_MAX_DESCRIPTION - 1) units = DMUS_MAX_DESCRIPTION - 1;
  std::memcpy(caps->wszDescription, entry.description.data(), units * sizeof(WCHAR));
  caps->wszDescription[units] = 0;
}

class DirectMusicObject final : public IDirectMusic {
 public:
  HRESULT EnumPort(DWORD index, DMUS_PORTCAPS* caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DMUS_PORTCAPS)) return E_INVALIDARG;
    // A walk starts at index 0: take a fresh list of the ports then.
    if (index == 0 || !enumerated) refreshPorts();
    // S_FALSE is a success code, so a caller's walk must test for it and not just for failure.
    if (index >= ports.size()) return S_FALSE;
    fillCaps(ports[index], caps);
    return S_OK;
  }

  HRESULT CreateMusicBuffer(DMUS_BUFFERDESC* description, IDirectMusicBuffer** buffer, void*) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = nullptr;
    if (description == nullptr || description->dwSize != sizeof(DMUS_BUFFERDESC)) return E_INVALIDARG;
    if (description->cbBuffer == 0 || description->guidBufferFormat != GUID_NULL) return E_INVALIDARG;
    if (sysShouldFail("IDirectMusic::CreateMusicBuffer")) return E_OUTOFMEMORY;
    *buffer = new MusicBuffer(description->cbBuffer);
    return S_OK;
  }

  HRESULT CreatePort(REFCLSID port, DMUS_PORTPARAMS* parameters, IDirectMusicPort** created, void*) override {
    if (created == nullptr) return E_POINTER;
    *created = nullptr;
    // Sizes from 32 to 36 pass, which admits a structure that ends before the last 4-byte field,
    // dwFeatures.
    if (parameters == nullptr || parameters->dwSize < 32 || parameters->dwSize > sizeof(DMUS_PORTPARAMS)) {
      return E_INVALIDARG;
    }
    if (sysShouldFail("IDirectMusic::CreatePort")) return E_FAIL;
    // Searches the last snapshot without refreshing it; before the first EnumPort nothing is
    // found.
    const PortEntry* entry = findPort(port);
    if (entry == nullptr) return E_INVALIDARG;
    // Only input is implemented: the program plays no MIDI.
    if (entry->portClass != DMUS_PC_INPUTCLASS) return E_NOTIMPL;
    std::unique_ptr<MidiSource> source =
        entry->kind == PortKind::virtualPort ? openVirtualSource(entry->id) : openSequencerSource(*entry);
    // The port may have disappeared since it was enumerated.
    if (source == nullptr) return E_FAIL;
    *created = new InputPort(std::move(source));
    return S_OK;
  }

  HRESULT SetDirectSound(IDirectSound*, HWND) override {
    return sysShouldFail("IDirectMusic::SetDirectSound") ? E_FAIL : S_OK;
  }

  HRESULT Activate(BOOL) override { return sysShouldFail("IDirectMusic::Activate") ? E_FAIL : S_OK; }

 private:
  void refreshPorts() {
    ports = virtualPorts();
    if (systemPortsEnabled()) {
      std::vector<PortEntry> system = sequencerPorts();
      ports.insert(ports.end(), system.begin(), system.end());
    }
    // Remembered separately from the list, so an empty result is not fetched again for each later
    // index.
    enumerated = true;
  }

  // The pointer refers into ports and is valid only until the next refreshPorts.
  const PortEntry* findPort(REFCLSID guid) const {
    for (const PortEntry& entry : ports) {
      if (portGuid(entry) == guid) return &entry;
    }
    return nullptr;
  }

  std::vector<PortEntry> ports;
  bool enumerated = false;
};

}  // namespace
}  // namespace dmusic

// The result is stored as an IDirectMusic pointer, so the caller must cast the void pointer back
// to exactly that type.
HRESULT CoCreateInstance(REFCLSID classId, void*, DWORD context, REFIID interfaceId, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Other context bits may be set as well: 0x3 passes because it includes the in-process server
  // bit.
  if (classId != CLSID_DirectMusic || (context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (interfaceId != IID_IDirectMusic) return E_NOINTERFACE;
  if (sysShouldFail("CoCreateInstance")) return REGDB_E_CLASSNOTREG;
  *object = static_cast<IDirectMusic*>(new dmusic::DirectMusicObject());
  return S_OK;
}
