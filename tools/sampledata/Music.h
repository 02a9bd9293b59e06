#pragma once
// The demo's music: kMusicBeats beats in A minor at 96 beats per minute (26
// bars, 65 seconds and a second of echo), synthesised here (drums, bass,
// pads, arpeggio, lead, bells and a few effects, with a delay and a reverb),
// made as a WAV and encoded to MP3 by the lame command at the wave's
// 44.1 kHz, so that the decoded music starts on the wave's first sample and
// has its length. The recorded MIDI stream of the demo is timed to the same
// beats. The score's ending (its last phrase, crashes, bells and chords)
// follows kMusicBeats: more bars lengthen the drop before it.
#include <string>

constexpr double kBeatsPerMinute = 96;
constexpr double kSecondsPerBeat = 60 / kBeatsPerMinute;
// The music's length, whole bars of four beats, 104 at least.
constexpr int kMusicBeats = 104;

// The 16-bit stereo WAV of the whole piece at 44.1 kHz.
std::string musicWave();
// The MP3 of the wave, encoded by lame and written whole or not at all.
// False, with a message, when lame is missing or fails.
bool encodeMusic(const std::string& mp3Path, const std::string& wave);
