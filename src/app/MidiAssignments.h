#pragma once
// MidiAssignments: which MIDI controller and which note slot drives what,
// for everything that reads them by number: the zoom blur, the demo's
// scenes and layers, the default data's recorded stream and the tests. A
// controller is read from the store (ControllerValues.h) as 0 to 1; note
// slot n is MIDI note 48 + n (MidiPort::firstNote). The zoom blur belongs to
// other modes than the demo, so the two share controller numbers.
//
// Note slots run from 0 to 24 (kLastNoteSlot): a port writes notes 48 to 72
// only (MidiPort::lastNote), so of the 50 slots the parts are handed, 25 to
// 49 are never held. Every note slot of the table is in kSceneNotes or
// kOtherNotes, and the build holds them to that range and to one entry a
// slot (the static_asserts at the end). kFreeNoteSlots counts the slots no
// entry holds: one, slot 13, with the twelve scenes; a 13th scene's key
// takes it, and after that a new note has no slot a key can hold.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "app/MidiPort.h"

struct MidiAssignments {
  // The highest note slot a key can hold.
  static constexpr int kLastNoteSlot = MidiPort::lastNote - MidiPort::firstNote;

  // The zoom blur (effects/ZoomBlur.h): its depth, its strength (off at 0)
  // and the two coordinates of its centre (0.5 the middle).
  static constexpr int kZoomDepthController = 10;
  static constexpr int kZoomStrengthController = 11;
  static constexpr int kZoomCentreXController = 12;
  static constexpr int kZoomCentreYController = 13;

  // The demo's overlay layers (parts/demo/DemoPart.h): the controller that
  // sets each layer's level. The two lyrics layers share one; the fade-glow
  // fader also ends the black screen of "waitForFader".
  static constexpr int kPhotoController = 10;
  static constexpr int kGlowSpritesController = 11;
  static constexpr int kFlashController = 12;
  static constexpr int kFadeGlowController = 13;
  static constexpr int kPlasmaController = 14;
  static constexpr int kScanlineJitterController = 15;
  static constexpr int kLyricsController = 16;
  static constexpr int kLogoPictureController = 17;
  // The lowest and the highest of the layers' controllers.
  static constexpr int kFirstLayerController =
      std::min({kPhotoController, kGlowSpritesController, kFlashController, kFadeGlowController, kPlasmaController,
                kScanlineJitterController, kLyricsController, kLogoPictureController});
  static constexpr int kLastLayerController =
      std::max({kPhotoController, kGlowSpritesController, kFlashController, kFadeGlowController, kPlasmaController,
                kScanlineJitterController, kLyricsController, kLogoPictureController});

  // The demo's scene keys, by scene index: the white keys of the octave
  // from note 48 choose scenes 0 to 6, the black keys scenes 7 to 11.
  static constexpr int kSceneNotes[] = {0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10};
  // Steps a scene's camera (the final scene: restarts its timers).
  static constexpr int kCameraNote = 12;
  // What a scene adds or leaves out while held, each scene's own in its
  // header.
  static constexpr int kFirstVariantNote = 14;
  static constexpr int kSecondVariantNote = 15;
  static constexpr int kThirdVariantNote = 16;
  // The lyrics' cues (parts/demo/LyricsEffect.h): held while a line is to
  // be seen, back to the first line, on to the next line; lyrics A is the
  // layer's variant 0, lyrics B its variant 1.
  static constexpr int kLyricsBShowNote = 17;
  static constexpr int kLyricsBStartNote = 18;
  static constexpr int kLyricsBNextNote = 19;
  static constexpr int kLyricsAShowNote = 20;
  static constexpr int kLyricsANextNote = 21;
  static constexpr int kLyricsAStartNote = 22;
  // The greetings: shown while held, on to the next entry.
  static constexpr int kGreetingsNote = 23;
  static constexpr int kGreetingsStepNote = 24;

  // Every note slot above but the scenes' keys; a new one joins the list.
  static constexpr int kOtherNotes[] = {kCameraNote,        kFirstVariantNote, kSecondVariantNote, kThirdVariantNote,
                                        kLyricsBShowNote,   kLyricsBStartNote, kLyricsBNextNote,   kLyricsAShowNote,
                                        kLyricsANextNote,   kLyricsAStartNote, kGreetingsNote,     kGreetingsStepNote};
  // The slots a key can hold that no entry of the table holds.
  static constexpr int kFreeNoteSlots = kLastNoteSlot + 1 - static_cast<int>(std::size(kSceneNotes)) -
                                        static_cast<int>(std::size(kOtherNotes));
};

// Whether a key can hold every slot of the list.
template <std::size_t N>
constexpr bool heldNoteSlots(const int (&slots)[N]) {
  for (int slot : slots) {
    if (slot < 0 || slot > MidiAssignments::kLastNoteSlot) return false;
  }
  return true;
}
static_assert(heldNoteSlots(MidiAssignments::kSceneNotes) && heldNoteSlots(MidiAssignments::kOtherNotes),
              "a note slot above MidiAssignments::kLastNoteSlot (MIDI note 72) is never held: a port writes notes "
              "48 to 72 only");

// The first note slot that two entries of the table share, -1 for none.
constexpr int sharedNoteSlot() {
  bool taken[MidiAssignments::kLastNoteSlot + 1] = {};
  auto take = [&taken](int slot) {
    if (slot < 0 || slot > MidiAssignments::kLastNoteSlot) return false;
    const bool twice = taken[slot];
    taken[slot] = true;
    return twice;
  };
  for (int slot : MidiAssignments::kSceneNotes) {
    if (take(slot)) return slot;
  }
  for (int slot : MidiAssignments::kOtherNotes) {
    if (take(slot)) return slot;
  }
  return -1;
}
// Instantiated with the slot two entries share, which the build's error then
// names ("NoteSlotHeldOnce<13>"); with -1 when none is shared.
template <int sharedSlot>
struct NoteSlotHeldOnce {
  static_assert(sharedSlot < 0, "two entries of MidiAssignments share the note slot NoteSlotHeldOnce is given: "
                                "MidiAssignments::kFreeNoteSlots counts the free ones");
};
static_assert(sizeof(NoteSlotHeldOnce<sharedNoteSlot()>) > 0, "every note slot held by one entry");
