#pragma once
// The DirectMusic subset the MIDI input uses, over RtMidi on the ALSA
// sequencer and over libjack on a JACK server: the DirectMusic object made by
// CoCreateInstance, the input ports it enumerates and opens, and the event
// buffers a port is read into.
//
// Ports are enumerated in this order: the virtual in-process ports
// (VirtualMidiPort.h), then the sequencer's readable ports, then the JACK
// server's MIDI outputs (read through libjack directly). A sequencer port's description is RtMidi's
// "client:port" name without the trailing client and port numbers, which
// change from one boot to the next; a JACK port's is its full name and the
// server's: "client:port (JACK default)". Without a sequencer (no
// /dev/snd/seq) and without a running JACK server only the virtual ports
// exist; no JACK server is ever started, and where none runs no JACK client
// is tried.
//
// A system port hands over whole channel messages (running status filled
// in, system messages left out) and holds up to 4096 events between two
// readings; what arrives beyond is dropped and the console says how many.
// The thread that receives them (JACK's process callback) never waits for
// the reading. A system port that goes away is said once on the console and
// the notes it left held are released; it is looked for once a second (on
// a fresh client where the JACK server itself ended), and when a port of
// the same description is there again it is read on, said once too. A
// JACK port renamed by its client is read on under its new name.
//
// A port collects its messages between readings; each Read moves as many as
// fit into the 1024-byte buffer, the rest wait for the next Read, so a burst
// larger than one buffer is read in several passes and nothing is lost.
//
// Test seam (sysInjectFault): "CoCreateInstance", "IDirectMusic::SetDirectSound",
// "IDirectMusic::CreatePort", "IDirectMusic::CreateMusicBuffer",
// "IDirectMusic::Activate", "IDirectMusicPort::Read",
// "IDirectMusicBuffer::GetNextEvent" each fail as the real calls could.
#include <cstdint>

#include "platform/sys/WinTypes.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

extern const GUID GUID_NULL;
extern const GUID CLSID_DirectMusic;
extern const GUID IID_IDirectMusic;

// UTF-16 code units, as the port descriptions are stored.
using WCHAR = char16_t;
using LPBYTE = BYTE*;
// Time in units of 100 nanoseconds.
using REFERENCE_TIME = int64_t;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

constexpr DWORD DMUS_PC_INPUTCLASS = 0;
constexpr DWORD DMUS_PC_OUTPUTCLASS = 1;
constexpr DWORD DMUS_MAX_DESCRIPTION = 128;

struct DMUS_PORTCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidPort;
  DWORD dwClass;
  DWORD dwType;
  DWORD dwMemorySize;
  DWORD dwMaxChannelGroups;
  DWORD dwMaxVoices;
  DWORD dwMaxAudioChannels;
  DWORD dwEffectFlags;
  WCHAR wszDescription[DMUS_MAX_DESCRIPTION];
};
static_assert(sizeof(DMUS_PORTCAPS) == 308, "DMUS_PORTCAPS layout");

struct DMUS_PORTPARAMS {
  DWORD dwSize;
  DWORD dwValidParams;
  DWORD dwVoices;
  DWORD dwChannelGroups;
  DWORD dwAudioChannels;
  DWORD dwSampleRate;
  DWORD dwEffectFlags;
  BOOL fShare;
  DWORD dwFeatures;
};
static_assert(sizeof(DMUS_PORTPARAMS) == 36, "DMUS_PORTPARAMS layout");

struct DMUS_BUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidBufferFormat;
  DWORD cbBuffer;
};
static_assert(sizeof(DMUS_BUFFERDESC) == 28, "DMUS_BUFFERDESC layout");

// The reference count every interface carries; the last Release deletes.
class DirectMusicUnknown {
 public:
  virtual ~DirectMusicUnknown() = default;
  ULONG AddRef();
  ULONG Release();

 private:
  ULONG references = 1;
};

class IDirectMusicBuffer : public DirectMusicUnknown {
 public:
  // The next GetNextEvent starts at the buffer's first event.
  virtual HRESULT ResetReadPtr() = 0;
  // S_OK with one event (the bytes stay owned by the buffer until its next
  // fill), S_FALSE when no event is left.
  virtual HRESULT GetNextEvent(REFERENCE_TIME* time, DWORD* channelGroup, DWORD* length, LPBYTE* bytes) = 0;
};

class IDirectMusicPort : public DirectMusicUnknown {
 public:
  // Fills the buffer with waiting messages: S_OK when it holds at least one
  // (more may wait), S_FALSE when none was waiting.
  virtual HRESULT Read(IDirectMusicBuffer* buffer) = 0;
};

struct IDirectSound;

class IDirectMusic : public DirectMusicUnknown {
 public:
  // S_FALSE when index is past the last port.
  virtual HRESULT EnumPort(DWORD index, DMUS_PORTCAPS* caps) = 0;
  virtual HRESULT CreateMusicBuffer(DMUS_BUFFERDESC* description, IDirectMusicBuffer** buffer, void* outer) = 0;
  virtual HRESULT CreatePort(REFCLSID port, DMUS_PORTPARAMS* parameters, IDirectMusicPort** created,
                             void* outer) = 0;
  virtual HRESULT SetDirectSound(IDirectSound* directSound, HWND window) = 0;
  virtual HRESULT Activate(BOOL enable) = 0;
};

// Only CLSID_DirectMusic with IID_IDirectMusic is known; *object is null on
// any failure.
HRESULT CoCreateInstance(REFCLSID classId, void* outer, DWORD context, REFIID interfaceId, void** object);
