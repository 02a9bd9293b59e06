#pragma once
// The parts of the modes, made by number for the application: 1 the demo
// part, 2 the object viewer, 4 the particle viewer, 5 the effect test part,
// 6 the scripted scene part. The application knows parts only as MainPart;
// the player registers this factory with it at start-up.
class MainPart;
class Renderer;

// A new part of the mode, or null for a number that names no mode.
MainPart* createModePart(int mode, Renderer* renderer);
