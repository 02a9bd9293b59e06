#pragma once
// Music fixtures made at test time: a sine tone written as a WAV file,
// encoded with the `lame` encoder (also several joined into one file), and
// libmpg123's own decode of the result (16-bit at the file's rate, as the
// sound layer decodes). Also reads what SDL's "disk" audio driver wrote and
// finds the music in it.
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "support/TimeLimit.h"

namespace mp3fixture {

struct Pcm {
  long rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

inline void putLE(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A tone of `frequency` Hz, a different one per channel so swapped channels show.
inline bool writeToneWav(const std::string& path, int rate, int channels, double seconds, double frequency) {
  std::ofstream out(path, std::ios::binary);
  auto frames = static_cast<uint32_t>(rate * seconds);
  uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
  out.write("RIFF", 4);
  putLE(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLE(out, 16, 4);
  putLE(out, 1, 2);
  putLE(out, static_cast<uint32_t>(channels), 2);
  putLE(out, static_cast<uint32_t>(rate), 4);
  putLE(out, static_cast<uint32_t>(rate * channels * 2), 4);
  putLE(out, static_cast<uint32_t>(channels * 2), 2);
  putLE(out, 16, 2);
  out.write("data", 4);
  putLE(out, dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      double f = frequency * (1.0 + 0.5 * c);
      auto value = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * f * i / rate));
      putLE(out, static_cast<uint16_t>(value), 2);
    }
  }
  return static_cast<bool>(out);
}

// Encodes with lame; `options` e.g. "-b 128".
inline bool encodeMp3(const std::string& wav, const std::string& mp3, const std::string& options) {
  std::string command = "lame --quiet " + options + " '" + wav + "' '" + mp3 + "'";
  return std::system(command.c_str()) == 0;
}

inline bool makeToneMp3(const std::string& mp3, int rate, int channels, double seconds, const std::string& options) {
  std::string wav = mp3 + ".wav";
  return writeToneWav(wav, rate, channels, seconds, 440.0) && encodeMp3(wav, mp3, options);
}

inline std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libmpg123's own decode, one piece per format: joined streams change rate
// or channels where they meet.
inline std::vector<Pcm> decodeStretches(const std::string& mp3) {
  std::vector<Pcm> stretches;
  mpg123_init();
  int error = 0;
  mpg123_handle* decoder = mpg123_new(nullptr, &error);
  if (decoder == nullptr) return stretches;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(decoder);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  Pcm format;
  int encoding = 0;
  if (mpg123_open(decoder, mp3.c_str()) == MPG123_OK &&
      mpg123_getformat(decoder, &format.rate, &format.channels, &encoding) == MPG123_OK) {
    stretches.push_back(format);
    unsigned char buffer[16384];
    size_t done = 0;
    int result = MPG123_OK;
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
      result = mpg123_read(decoder, buffer, sizeof(buffer), &done);
      const auto* samples = reinterpret_cast<const int16_t*>(buffer);
      stretches.back().samples.insert(stretches.back().samples.end(), samples, samples + done / 2);
      if (result != MPG123_NEW_FORMAT) continue;
      mpg123_getformat(decoder, &format.rate, &format.channels, &encoding);
      if (format.rate != stretches.back().rate || format.channels != stretches.back().channels) {
        stretches.push_back(format);
      }
    }
    mpg123_close(decoder);
  }
  mpg123_delete(decoder);
  return stretches;
}

// The decode of a file of one format; empty when the format changes.
inline Pcm decodeReference(const std::string& mp3) {
  std::vector<Pcm> stretches = decodeStretches(mp3);
  return stretches.size() == 1 ? stretches[0] : Pcm();
}

// One stream of a joined file: a tone of `seconds` at `rate` Hz.
struct ToneStretch {
  int rate;
  int channels;
  double seconds;
  std::string options;
};

// Streams encoded one by one and joined byte for byte, as radio rips and
// concatenated files are.
inline bool makeJoinedMp3(const std::string& mp3, const std::vector<ToneStretch>& stretches) {
  std::ofstream out(mp3, std::ios::binary);
  for (size_t i = 0; i < stretches.size(); ++i) {
    const ToneStretch& s = stretches[i];
    const std::string part = mp3 + ".part" + std::to_string(i) + ".mp3";
    if (!makeToneMp3(part, s.rate, s.channels, s.seconds, s.options)) return false;
    const std::vector<char> bytes = readBytes(part);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<bool>(out);
}

// What the disk driver wrote: 16-bit stereo frames.
inline std::vector<int16_t> readDiskOutput(const std::string& path) {
  std::vector<char> bytes = readBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// The bytes the disk driver has written so far.
inline size_t writtenBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<size_t>(size);
}

// What the file may lag behind the chunks the device handed out: the chunk
// in hand (4096 frames of 4 bytes) and the file's buffer of two chunks.
constexpr size_t kDiskLagBytes = 3 * 4096 * 4;

// Waits until the play position (`position`, in ms) reaches `endMs` and the
// disk driver's file has grown past the lag after that: it then holds all
// the music.
inline ::testing::AssertionResult playedThrough(const std::function<int64_t()>& position, int64_t endMs,
                                                const std::string& diskFile) {
  TimeLimit limit(30);
  ::testing::AssertionResult reached = waitUntil(limit, "the play position at the music's end",
                                                 [&] { return position() >= endMs; });
  if (!reached) return reached;
  const size_t enough = writtenBytes(diskFile) + kDiskLagBytes;
  return waitUntil(limit, "the file past the music's end", [&] { return writtenBytes(diskFile) >= enough; });
}

// Where 64 frames of a recording (16-bit stereo) from `first` stand in the
// music, at `from` or after, to the frame; -1 when nowhere exactly.
inline int64_t placeInMusic(const std::vector<int16_t>& recorded, int64_t first, const std::vector<int16_t>& music,
                            int64_t from = 0) {
  constexpr int64_t kProbe = 64;
  if (2 * (first + kProbe) > static_cast<int64_t>(recorded.size())) return -1;
  for (int64_t at = from; 2 * (at + kProbe) <= static_cast<int64_t>(music.size()); ++at) {
    if (std::equal(recorded.begin() + 2 * first, recorded.begin() + 2 * (first + kProbe), music.begin() + 2 * at)) {
      return at;
    }
  }
  return -1;
}

// The device plays silence in whole chunks while paused, so the music
// starts at a chunk boundary: the first one where the output equals the
// reference sample for sample. -1 when there is none.
inline int64_t findExactMusic(const std::vector<int16_t>& output, const std::vector<int16_t>& reference,
                              int64_t chunkSamples) {
  for (int64_t start = 0; start + static_cast<int64_t>(reference.size()) <= static_cast<int64_t>(output.size());
       start += chunkSamples) {
    bool equal = true;
    for (size_t i = 0; i < reference.size() && equal; ++i) equal = output[static_cast<size_t>(start) + i] == reference[i];
    if (equal) return start;
  }
  return -1;
}

}  // namespace mp3fixture
