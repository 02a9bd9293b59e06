/*
 * Builds the text data in memory as strings: a table of character codes with a fixed size, and two
 * literal scripts. The functions share no state and write no file themselves.
 */
#include "Texts.h"

// Cuts the characters when there are more than `cells` and pads with zero bytes when there are
// fewer, so the size is exact: "ABC" gives A B C 0 0 for 5 cells and A B for 2. `cells` must not
// be negative, as the cast would make it a huge size.
std::string glyphTable(const std::string& characters, int cells) {
  std::string table = characters.substr(0, static_cast<size_t>(cells));
  table.resize(static_cast<size_t>(cells), '\0');
  return table;
}

// Rows stand in ascending order of the time in their first column.
std::string timingScript() {
  return "# The scripted scene: camera cuts, the scene's clock, fades of the text light,\n"
         "# the fog and two pillars, then the end of the show.\n"
         "# time  command\n"
         "0    cam = camStart\n"
         "0    fog color 0.10 0.12 0.20\n"
         "0    fog plane 60\n"
         "0    text color 1 1 1 time 2\n"
         "1    ambientLight 1.0 0.6 0.2 time 2 pillar1\n"
         "3    ambientLight 0.2 0.6 1.0 time 2 pillar2\n"
         "4    cam = camOrbit\n"
         "4    cam time 0\n"
         "6    cam scaling 2\n"
         "8    fog color 0.60 0.30 0.10 time 3\n"
         "8    fog plane 120 time 3\n"
         "10   cam = camClose\n"
         "10   cam scaling 0.5\n"
         "12   text color 1 0.2 0.1 time 1\n"
         "12   ambientLight 1 1 1 time 1 pillar1\n"
         "14   cam = camStart\n"
         "14   cam scaling 1\n"
         "16   fog plane 30 time 2\n"
         "18   end\n";
}

std::string textObjects() {
  return "# Text objects: a mesh node of the scene, then its lines:\n"
         "# \"TEXT\" start duration extra\n"
         "title {\n"
         "  \"SAMPLE DATA\" 0 0 0\n"
         "  \"EVERY MODE RUNS\" 4 1.5 0\n"
         "  \"THE END\" 15 2 0\n"
         "}\n"
         "subtitle {\n"
         "  \"TEXT OBJECTS\" 0 0 0\n"
         "  \"TEXT MORPH (1+1)\" 6 2 0\n"
         "  \"BYE!\" 16 1 0\n"
         "}\n";
}
