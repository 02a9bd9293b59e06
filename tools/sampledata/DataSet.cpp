/*
 * Builds the table of the default data set, in which each entry pairs a file's place on disk with
 * functions that produce its bytes. Small helpers turn a painter or a text maker into a DataFile,
 * and the add functions append their groups to the one vector that dataSet() returns. Building the
 * table paints and writes nothing: a recipe runs when a caller invokes an entry's write, or its
 * material and then writeFrom. By then the add functions have returned, so the recipes keep copies
 * of what they need. Entries hold no directory; directoryOf() finds it from the category.
 */
#include "DataSet.h"

#include <cstdio>

#include "Music.h"
#include "Objects.h"
#include "Pictures.h"
#include "Settings.h"
#include "Streams.h"
#include "Texts.h"
#include "VynCube.h"
#include "WholeFile.h"

namespace {

// The lambda copies paint, quality and greyOnly, so the entry stays usable after this call, and
// paint runs anew at each write. It does not use alsoAs, which can therefore be moved into the
// entry afterwards.
DataFile picture(const std::string& name, std::vector<std::string> alsoAs, const std::string& users, int quality,
                 bool greyOnly, std::function<Picture()> paint) {
  auto write = [=](const std::string& path) { return writeJpeg(path, paint(), quality, greyOnly); };
  // The braces fill DataFile by position, so their order must follow the struct's fields. The last
  // two, material and writeFrom, stay empty because write alone makes the file.
  return {"textures", name, "jpg", std::move(alsoAs), users, write, {}, {}};
}

// Colour pictures at quality 90; masks, heights and font pages grey.
DataFile colour(const std::string& name, const std::string& users, std::function<Picture()> paint,
                std::vector<std::string> alsoAs = {}) {
  return picture(name, std::move(alsoAs), users, 90, false, std::move(paint));
}
// Passes no other spellings, so a mask that is also requested in a second letter case has to go
// through picture() directly.
DataFile mask(const std::string& name, const std::string& users, std::function<Picture()> paint) {
  return picture(name, {}, users, 92, true, std::move(paint));
}

// make is called inside write, so the text is composed when the file is written, and the result of
// writeWholeFile() is passed on as the entry's own.
DataFile text(const std::string& category, const std::string& name, const std::string& extension,
              const std::string& users, std::function<std::string()> make) {
  auto write = [=](const std::string& path) { return writeWholeFile(path, make()); };
  return {category, name, extension, {}, users, write, {}, {}};
}

DataFile object(const std::string& name, const std::string& users, std::function<std::string()> make) {
  return text("vrml", name, "wrl", users, std::move(make));
}

// For recipes that write their file themselves. The function becomes the entry's write unchanged,
// so it has to keep the promise of DataFile on its own: the whole file or none, and false on
// failure.
DataFile written(const std::string& category, const std::string& name, const std::string& extension,
                 const std::string& users, std::function<bool(const std::string&)> write) {
  return {category, name, extension, {}, users, std::move(write), {}, {}};
}

const char* const kFontUsers =
    "Effect13 (LoadingScreen, ObjectViewerPart, ParticleViewerPart, EffectTestPart, ScriptedScenePart)";
const char* const kGreetingsUsers = "Effect13 (GreetingsEffect)";

// Adds three files for each page. The pictures take the name in lower case and the glyph table
// keeps it as written: FONTA32x32 gives fonta32x32.jpg, fonta32x32alpha.jpg and FONTA32x32.rlc.
void addFonts(std::vector<DataFile>& files) {
  // The first range holds 64 characters and the second 31. A page of 256 pixels with cells of 32
  // has 8 x 8 = 64 places, so FONT1 is exactly full and FONT2 leaves 33 places free.
  const std::string page1 = asciiRange(' ', '_'), page2 = asciiRange('`', '~');
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The greetings' two styles: pale blue and orange letters; at five times
  // their size, stacked seven times over, white ones would white the frame out.
  const Rgb white = grey(1), paleBlue = rgb(0.55, 0.8, 1), orange = rgb(1, 0.55, 0.12);
  struct Page {
    std::string name;
    std::string characters;
    // Decides the page's size and cell below and is also handed to fontPage().
    bool block;
    Rgb ink;
    const char* users;
  };
  const Page pages[] = {{"FONT1", page1, false, white, kFontUsers},
                        {"FONT2", page2, false, white, kFontUsers},
                        {"FONTA32x32", capitals, true, paleBlue, kGreetingsUsers},
                        {"FONTB32x32", capitals, true, orange, kGreetingsUsers}};
  for (const Page& page : pages) {
    // The division rounds down: a block page has 32 / 5 = 6 columns, which leaves 2 pixels over
    // and gives 36 places, just enough for 26 capitals and 10 digits. One more character would
    // need a larger page or a smaller cell.
    const int size = page.block ? 32 : 256, cell = page.block ? 5 : 32, columns = size / cell;
    std::string lower;
    for (char c : page.name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Ink with equal red, green and blue needs no colour channels, so the white pages are stored
    // grey and the pale blue and orange ones in colour.
    const bool colourInk = page.ink.r != page.ink.g || page.ink.g != page.ink.b;
    // page refers into an array that ends with this function, but [=] copies the Page itself, so
    // the recipe can run later. A capture by reference would leave it reading a dead array.
    files.push_back(picture(lower, {}, page.users, 100, !colourInk,
                            [=] { return fontPage(size, cell, page.characters, page.block, page.ink); }));
    // The same glyphs in the same cells, so that both pictures line up, but white whatever the
    // page's ink and therefore grey.
    files.push_back(picture(lower + "alpha", {}, page.users, 100, true,
                            [=] { return fontPage(size, cell, page.characters, page.block, white); }));
    // The count passed is that of the cells on the square page, 64 or 36, not that of the
    // characters: FONT2 passes 64 with its 31 characters.
    files.push_back(
        text("misc", page.name, "rlc", page.users, [=] { return glyphTable(page.characters, columns * columns); }));
  }
}

// Painters that take no argument are passed as they are; those that need a seed, a letter or a
// colour are wrapped in a lambda. Each seed is asked for by a fixed name, not by the entry's
// position in the list.
void addPictures(std::vector<DataFile>& files) {
  files.push_back(colour("loadingscreen", "LoadingScreen", loadingScreen));
  // The file lies on disk as himmel.jpg; HIMMEL is recorded as a second spelling and adds no
  // second file.
  files.push_back(colour(dataNames::skyBox, "SkyBox (skyBoxFileName), Effect8, Effect28, Fuzzy",
                         [] { return cloudySky(seedOf("himmel")); }, {"HIMMEL"}));
  files.push_back(colour(dataNames::particleSky, "SkyBox (skyBoxFileName of the particle viewer)",
                         [] { return nightSky(seedOf("nachthimmel")); }));
  files.push_back(colour("dpt - hochglanzlackweiss1", "Effect6", lacquer));
  files.push_back(colour("tolbrek", "Effect38, Effect7", [] { return card('T', rgb(0.2, 0.45, 0.9), 0); }));
  files.push_back(colour("ateam", "Effect7", [] { return card('A', rgb(0.85, 0.25, 0.2), 1); }));
  files.push_back(colour("knight", "Effect7", [] { return card('K', rgb(0.2, 0.65, 0.3), 2); }));
  files.push_back(
      mask("BUMP", "Effect9, Effect17, Effect39, SphereTestEffect", [] { return heightField(seedOf("BUMP")); }));
  files.push_back(colour("tunnel2", "Effect10 (LogoScene, EffectTestPart), Tunnel2Scene", ringTunnel));
  // The nine letters all differ, which keeps the file names apart; a repeated letter would add two
  // entries for the same path.
  const std::string letters = "VELTROSKY";
  for (size_t i = 0; i < letters.size(); ++i) {
    const char letter = letters[i];
    const std::string name = std::string("VY-LOGO1") + letter;
    const std::string users = letter == 'E' ? "Effect5 (LogoScene, EffectTestPart)" : "Effect5 (LogoScene)";
    files.push_back(mask(name, users, [=] { return letterRelief(letter); }));
    // The relief goes by the letter itself, the colours by its position from 0 to 8. The letter V
    // gives VY-LOGO1V and VY-LOGO1VC.
    files.push_back(colour(name + "C", "Effect5 (LogoScene)", [=] { return letterColours(static_cast<int>(i)); }));
  }
  files.push_back(colour("farbverl1", "Effect2 (LogoScene, EffectTestPart), SkyBox (WavyTubeScene, RippleGridScene)",
                         rainbowGradient));
  files.push_back(colour("FARBVERL2", "Effect14", seaGradient));
  files.push_back(colour("bump2", "Effect2 (WavyTubeScene)", [] { return blotches(seedOf("bump2")); }));
  // A suffix's position is also the face number handed to environmentFace(), so reordering this
  // array would put the faces under other names. Two sets of six faces make twelve files, from
  // sv1_spheres_LF to spheres_BA.
  static const char* const suffixes[6] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};
  const char* const cubes[2][2] = {{"sv1_spheres", "Effect24, Effect33, envitest1"},
                                   {"spheres", "Effect24, Effect34, viewertest"}};
  for (int set = 0; set < 2; ++set) {
    for (int face = 0; face < 6; ++face) {
      files.push_back(colour(std::string(cubes[set][0]) + suffixes[face], cubes[set][1],
                             [=] { return environmentFace(set, face); }));
    }
  }
  files.push_back(colour("tronic2", "Effect3, Effect34, viewertest, scriptscene", sphereMapHighlight));
  files.push_back(colour("kreis", "Effect21", whiteRing));
  files.push_back(colour("tunnel", "Effect5, Effect9, Effect30, Effect35, testscene, scriptscene",
                         [] { return wallPanels(seedOf("tunnel")); }, {"TUNNEL"}));
  files.push_back(colour("tronic", "Effect12, Effect30, Effect35, Effect40, viewertest, testscene, vyncube",
                         [] { return circuitBoard(seedOf("tronic")); }, {"TRONIC"}));
  files.push_back(colour("spikes", "Effect23, Effect25, Effect26", metalBall));
  files.push_back(colour("bubble", "Effect22, Effect35 (BubbleScene), scriptscene", bubble));
  files.push_back(colour("ufonew", "Effect35 (UfoScene)", [] { return rivetedPanel(seedOf("ufonew")); }));
  files.push_back(colour("chrome1", "Effect15", chromeHorizon));
  files.push_back(colour("tronic3", "Effect35 (Tronic3Scene)", glowingFrame));
  files.push_back(
      colour("flare", "Effect1", [] { return softGlow(128, rgb(1, 0.85, 0.6), rgb(0.7, 0.25, 0.02), 1.6); }));
  files.push_back(colour("fotolayer1", "PhotoLayerEffect", [] { return landscapePhoto(seedOf("fotolayer1")); }));
  files.push_back(mask("alphamasklayer1", "PhotoLayerEffect", ovalMask));
  // Calls picture() directly because neither helper fits: a normal map needs its three channels,
  // which mask() would drop, and this one is stored at 95, above the quality of colour().
  files.push_back(picture("NormalMapLayer1", {}, "PhotoLayerEffect", 95, false, hexagonNormalMap));
  files.push_back(mask("einblend1", "PhotoLayerEffect, Effect11, FadeInWrapper, lyrictest",
                       [] { return revealMask(seedOf("einblend1")); }));
  files.push_back(mask("fadeglow", "FadeGlowEffect", roundedCell));
  files.push_back(mask("morvane8black", "LyricsEffect", [] { return plain(32, 0); }));
  files.push_back(mask("morvane8alpha", "LyricsEffect", haloMask));
  files.push_back(colour("veltroskymorvane256px", "FadeInWrapper (the logo picture)",
                         [] { return titlePicture("VELTROSKY", "MORVANE", "PRESENTS", rgb(0.3, 0.6, 1), true); }));
  files.push_back(colour("endscreen", "FadeInWrapper (the end screen)", [] {
    return titlePicture("THANKS FOR WATCHING", "THE END", "", rgb(0.8, 0.35, 0.2), false);
  }));
  files.push_back(colour("vy-introscreenc", "Effect11 (EffectTestPart)", [] {
    return titlePicture("ZIRIV IZOZEDU", "INTRO", "DEMO PLAYER", rgb(0.4, 0.9, 0.5), false);
  }));
  files.push_back(colour("water", "Effect17, SphereTestEffect, landscape", [] { return caustics(seedOf("water")); }));
  files.push_back(colour("glowy", "Effect19, Effect29, scriptscene",
                         [] { return softGlow(64, rgb(1, 0.95, 0.85), rgb(1, 0.5, 0.1), 1.2); }));
  files.push_back(colour("bflag", "Effect26 (Effect27)", stripedFlag));
  files.push_back(colour("bumpglow", "ParticleViewerPart, SphereTestEffect",
                         [] { return softGlow(64, rgb(0.7, 0.85, 1), rgb(0.1, 0.3, 1), 1.4); }));
  files.push_back(mask("lyricwhite", "the lyric lines", [] { return plain(8, 1); }));
}

void addObjects(std::vector<DataFile>& files) {
  files.push_back(object("dorinobj1", "Effect12, Effect36, Effect38, ColoramaScene, UfoScene", saucerObject));
  files.push_back(object(dataNames::particleObject, "ParticleViewerPart (loadedObject)", spaceStationObject));
  files.push_back(object("colorama", "Effect12 (ColoramaScene)", coloramaObject));
  files.push_back(object("hakenbogen", "HakenbogenScene", hookArchObject));
  // The last argument joins the names of two pictures from addPictures(), lyricwhite and
  // einblend1, so a new name there has to be carried over here.
  files.push_back(object("lyrictest", "LyricsEffect (first variant)",
                         [] { return lyricLineObject(lyricTestLine(), 1.2, "lyricwhite+einblend1"); }));
  for (int verse = 0; verse < 3; ++verse) {
    for (int line = 0; line < 8; ++line) {
      char name[32];
      std::snprintf(name, sizeof name, "strophe%02d_zeile%02d", verse + 1, line + 1);
      const std::string words = lyricVerses()[static_cast<size_t>(verse * 8 + line)];
      files.push_back(
          object(name, "LyricsEffect (second variant)", [=] { return lyricLineObject(words, -1.7, "lyricwhite"); }));
    }
  }
  files.push_back(object("flag", "Effect27", flagObject));
  files.push_back(object("envitest1", "Effect31", furObject));
  files.push_back(object("blossom", "Effect3", blossomObject));
  files.push_back(object("norvikfont", "MeshFont (ScriptedScenePart)", meshFontObject));
  files.push_back(object(dataNames::viewerObject, "ObjectViewerPart (loadedObject)", viewerRobotObject));
  files.push_back(object(dataNames::effectTestObject, "EffectTestPart (loadedObject)", testSceneObject));
  files.push_back(object(dataNames::scriptedObject, "ScriptedScenePart (loadedObject)", scriptSceneObject));
  files.push_back(object("landscape", "SphereTestEffect", landscapeObject));
  // The category vyn has the directory data/objects/, so this file becomes
  // data/objects/vyncube.vyn.
  files.push_back(written("vyn", "vyncube", "vyn", "ObjectViewerPart (loadedObject \"vyncube\")", writeVynCube));
}

void addScriptsStreamsAndMusic(std::vector<DataFile>& files) {
  files.push_back(text("misc", "script", "txt", "TimingScriptFile (ScriptedScenePart)", timingScript));
  files.push_back(text("misc", "texte", "txt", "TextObjects (ScriptedScenePart)", textObjects));
  files.push_back(written("demo", dataNames::demoStream, "dmo", "Midi (the demo's replay)", writeDemoStream));
  files.push_back(
      written("demo", dataNames::idleStream, "dmo", "Midi (the replay of the other modes)", writeIdleStream));
  // The one entry with a material and a writeFrom, and with no write. Calling its empty write
  // would throw std::bad_function_call, so a caller has to check which of the two ways an entry
  // offers.
  files.push_back(
      {"music", dataNames::music, "mp3", {}, "SoundSystem (musicFileName)", nullptr, musicWave, encodeMusic});
}

void addSettings(std::vector<DataFile>& files) {
  for (const SettingsFile& settings : settingsFiles()) {
    // A string of its own for the recipe to copy, so that the entry does not depend on the
    // settings table when it is written.
    const std::string text = settings.text;
    files.push_back({"settings", settings.name, "cfg", {}, "copied over demo.cfg (scripts/run-player.sh)",
                     [=](const std::string& path) { return writeWholeFile(path, text); }, {}, {}});
  }
}

}  // namespace

// Made on the first call and kept until the program ends, so references into it stay valid. The
// categories main and level stand here although dataSet() adds no file to either.
const std::vector<Category>& categories() {
  static const std::vector<Category> list = {
      {"main", nullptr, ""},
      {"textures", &SettingKey::texturePath, "data/textures/"},
      {"vrml", &SettingKey::vrmlPath, "data/vrml/"},
      {"vyn", &SettingKey::objectPath, "data/objects/"},
      {"misc", &SettingKey::miscPath, "data/misc/"},
      {"demo", &SettingKey::demoPath, "data/demo/"},
      {"music", &SettingKey::musicPath, "data/music/"},
      {"level", &SettingKey::levelPath, "data/level/"},
      // Not one of the file layer's: the settings files of the modes.
      {"settings", nullptr, "cfg/"},
  };
  return list;
}

// The comparison is exact, letter case included. An unknown category is not reported: it gives the
// same empty string as main, and relativePath() would then place the file directly in the base
// directory.
std::string directoryOf(const std::string& category) {
  for (const Category& c : categories()) {
    if (category == c.name) return c.directory;
  }
  return "";
}

// Each call builds a new vector, so pointers to entries last only as long as the caller's own
// copy. A new group belongs before addSettings(), which has to stay last.
std::vector<DataFile> dataSet() {
  std::vector<DataFile> files;
  addFonts(files);
  addPictures(files);
  addObjects(files);
  addScriptsStreamsAndMusic(files);
  addSettings(files);
  return files;
}
