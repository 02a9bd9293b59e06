#pragma once
// The text files of the default data: the glyph tables of the font pages,
// the timing script and the text objects of the scripted scene.
#include <string>

// One byte per cell of a page of `cells` cells: the character codes in
// cell order, unused cells 0.
std::string glyphTable(const std::string& characters, int cells);
std::string timingScript();
std::string textObjects();
