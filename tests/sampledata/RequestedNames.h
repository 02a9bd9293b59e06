#pragma once
// Every data file the program asks for by name, in the spelling it builds
// the path with: the texture manager and the object manager lower-case the
// name first, direct picture loads and the glyph tables, scripts, streams
// and music keep the case they are written in. Where one file is asked for
// in two spellings, both are listed.
#include <vector>

struct RequestedFile {
  const char* category;  // of buildFilePath
  const char* name;
  const char* extension;
  int pictureSide;  // pictures: the side of the square picture; else 0
};

inline const std::vector<RequestedFile>& requestedFiles() {
  static const std::vector<RequestedFile> files = [] {
    std::vector<RequestedFile> list = {
        // The fonts of kind 0 (statistics, loading screen) and the greetings.
        {"textures", "font1", "jpg", 256}, {"textures", "font1alpha", "jpg", 256},
        {"textures", "font2", "jpg", 256}, {"textures", "font2alpha", "jpg", 256},
        {"textures", "fonta32x32", "jpg", 32}, {"textures", "fonta32x32alpha", "jpg", 32},
        {"textures", "fontb32x32", "jpg", 32}, {"textures", "fontb32x32alpha", "jpg", 32},
        {"misc", "FONT1", "rlc", 0}, {"misc", "FONT2", "rlc", 0},
        {"misc", "FONTA32x32", "rlc", 0}, {"misc", "FONTB32x32", "rlc", 0},
        // Shared by several modes.
        {"textures", "loadingscreen", "jpg", 256}, {"textures", "himmel", "jpg", 256},
        {"textures", "HIMMEL", "jpg", 256}, {"textures", "dpt - hochglanzlackweiss1", "jpg", 256},
        {"textures", "tolbrek", "jpg", 128}, {"textures", "BUMP", "jpg", 256},
        {"demo", "demo", "dmo", 0}, {"demo", "idle", "dmo", 0}, {"music", "track", "mp3", 0},
        {"vrml", "dorinobj1", "wrl", 0},
        // The demo.
        {"textures", "tunnel2", "jpg", 256}, {"textures", "farbverl1", "jpg", 256},
        {"textures", "bump2", "jpg", 256}, {"textures", "tronic2", "jpg", 256},
        {"textures", "kreis", "jpg", 128}, {"textures", "tunnel", "jpg", 256},
        {"textures", "TUNNEL", "jpg", 256}, {"textures", "TRONIC", "jpg", 256},
        {"textures", "tronic", "jpg", 256}, {"textures", "spikes", "jpg", 128},
        {"textures", "bubble", "jpg", 128}, {"textures", "ufonew", "jpg", 128},
        {"textures", "chrome1", "jpg", 256}, {"textures", "tronic3", "jpg", 128},
        {"textures", "flare", "jpg", 128}, {"textures", "fotolayer1", "jpg", 256},
        {"textures", "alphamasklayer1", "jpg", 256}, {"textures", "NormalMapLayer1", "jpg", 512},
        {"textures", "einblend1", "jpg", 128}, {"textures", "fadeglow", "jpg", 32},
        {"textures", "morvane8black", "jpg", 32}, {"textures", "morvane8alpha", "jpg", 32},
        {"textures", "veltroskymorvane256px", "jpg", 256}, {"textures", "endscreen", "jpg", 256},
        {"vrml", "colorama", "wrl", 0}, {"vrml", "hakenbogen", "wrl", 0}, {"vrml", "lyrictest", "wrl", 0},
        // The object viewer, the particle viewer and the effect test.
        {"vrml", "viewertest", "wrl", 0}, {"vyn", "vyncube", "vyn", 0},
        {"textures", "bumpglow", "jpg", 64}, {"vrml", "testscene", "wrl", 0},
        {"vrml", "raumstation", "wrl", 0}, {"textures", "nachthimmel", "jpg", 256},
        {"textures", "ateam", "jpg", 128}, {"textures", "knight", "jpg", 128},
        {"textures", "vy-introscreenc", "jpg", 256}, {"textures", "FARBVERL2", "jpg", 256},
        {"textures", "water", "jpg", 256}, {"textures", "glowy", "jpg", 64},
        {"textures", "bflag", "jpg", 128}, {"vrml", "flag", "wrl", 0}, {"vrml", "blossom", "wrl", 0},
        {"vrml", "envitest1", "wrl", 0}, {"vrml", "landscape", "wrl", 0},
        // The scripted scene.
        {"vrml", "scriptscene", "wrl", 0}, {"vrml", "norvikfont", "wrl", 0},
        {"misc", "script", "txt", 0}, {"misc", "texte", "txt", 0},
        // Named by the objects' materials.
        {"textures", "lyricwhite", "jpg", 8},
    };
    static const char* const letters[] = {"VY-LOGO1V", "VY-LOGO1E", "VY-LOGO1L", "VY-LOGO1T", "VY-LOGO1R",
                                          "VY-LOGO1O", "VY-LOGO1S", "VY-LOGO1K", "VY-LOGO1Y"};
    static const char* const colours[] = {"VY-LOGO1VC", "VY-LOGO1EC", "VY-LOGO1LC", "VY-LOGO1TC", "VY-LOGO1RC",
                                          "VY-LOGO1OC", "VY-LOGO1SC", "VY-LOGO1KC", "VY-LOGO1YC"};
    for (int i = 0; i < 9; ++i) {
      list.push_back({"textures", letters[i], "jpg", 32});
      list.push_back({"textures", colours[i], "jpg", 32});
    }
    static const char* const faces[] = {"sv1_spheres_LF", "sv1_spheres_RT", "sv1_spheres_TP", "sv1_spheres_BM",
                                        "sv1_spheres_FR", "sv1_spheres_BA", "spheres_LF", "spheres_RT",
                                        "spheres_TP", "spheres_BM", "spheres_FR", "spheres_BA"};
    for (const char* face : faces) list.push_back({"textures", face, "jpg", 256});
    static const char* const lines[] = {
        "strophe01_zeile01", "strophe01_zeile02", "strophe01_zeile03", "strophe01_zeile04", "strophe01_zeile05",
        "strophe01_zeile06", "strophe01_zeile07", "strophe01_zeile08", "strophe02_zeile01", "strophe02_zeile02",
        "strophe02_zeile03", "strophe02_zeile04", "strophe02_zeile05", "strophe02_zeile06", "strophe02_zeile07",
        "strophe02_zeile08", "strophe03_zeile01", "strophe03_zeile02", "strophe03_zeile03", "strophe03_zeile04",
        "strophe03_zeile05", "strophe03_zeile06", "strophe03_zeile07", "strophe03_zeile08"};
    for (const char* line : lines) list.push_back({"vrml", line, "wrl", 0});
    return list;
  }();
  return files;
}
