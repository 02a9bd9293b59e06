#pragma once
// The generator's two hand-drawn bitmap fonts: one of 5 x 7 pixels for the
// printable ASCII characters (the font pages of the statistics and the
// loading screen), and one of 5 x 5 pixels for capitals, digits and the
// punctuation of the mesh font (the greetings pages, the logo letters, the
// mesh font's letters and the lyric lines).
#include <string>

struct Glyph {
  int width = 0;
  int height = 0;
  const char* const* rows = nullptr;  // '#' ink, '.' blank
  bool ink(int x, int y) const { return rows != nullptr && rows[y][x] == '#'; }
};

// The 5 x 7 glyph of a character from ' ' to '~' (others: empty).
Glyph smallGlyph(char c);
// The 5 x 5 glyph of 'A'-'Z', '0'-'9', ' ', '(', ')', '!', '?', '.', ',',
// '+', '-' (others: empty).
Glyph blockGlyph(char c);
// The characters blockGlyph draws, apart from the space.
const std::string& blockCharacters();
