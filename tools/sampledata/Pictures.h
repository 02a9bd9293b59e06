#pragma once
// The recipes of the default data's pictures. Each paints one picture of
// the size its users need; random detail comes from the seed it is given.
#include <cstdint>
#include <string>

#include "Picture.h"

// Font pages: white glyphs on black in square cells, row-major from
// `first`; the alpha pictures are the same pages.
Picture fontPage(int pageSize, int cellSize, const std::string& characters, bool blockGlyphs, const Rgb& ink);
// The characters of a font page in cell order: printable ASCII from `first`
// to `last`.
std::string asciiRange(char first, char last);

Picture loadingScreen();
Picture rainbowGradient();
Picture seaGradient();
Picture blotches(uint64_t seed);
Picture ringTunnel();
Picture wallPanels(uint64_t seed);
Picture circuitBoard(uint64_t seed);
Picture sphereMapHighlight();
Picture glowingFrame();
Picture metalBall();
Picture whiteRing();
// A soft radial glow of the colour on black.
Picture softGlow(int size, const Rgb& centre, const Rgb& edge, double falloff);
Picture bubble();
Picture rivetedPanel(uint64_t seed);
Picture caustics(uint64_t seed);
Picture heightField(uint64_t seed);
Picture chromeHorizon();
Picture cloudySky(uint64_t seed);
// A dark blue night sky: faint clouds and a few stars.
Picture nightSky(uint64_t seed);
Picture lacquer();
// A card with a border, a big letter and an emblem.
Picture card(char letter, const Rgb& colour, int emblem);
Picture stripedFlag();
// Face 0-5 (-X, +X, -Y, +Y, -Z, +Z) of environment set 0 or 1, each face
// tinted in a colour of its own.
Picture environmentFace(int set, int face);
// The grey relief of a logo letter (white inside, bevelled), 32 x 32.
Picture letterRelief(char letter);
// The colours of a logo letter's boxes, 32 x 32.
Picture letterColours(int index);
// A title picture: dark background, lines of text centred, the middle one
// largest; an empty bottom line is left out.
Picture titlePicture(const std::string& top, const std::string& middle, const std::string& bottom, const Rgb& tint,
                     bool stars);
Picture landscapePhoto(uint64_t seed);
Picture ovalMask();
Picture hexagonNormalMap();
Picture revealMask(uint64_t seed);
Picture roundedCell();
Picture plain(int size, double level);
Picture haloMask();
