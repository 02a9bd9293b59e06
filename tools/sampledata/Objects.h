#pragma once
// The recipes of the default data's scene objects: each returns a whole
// VRML file. Sizes are in VRML units (ten per engine unit).
#include <string>
#include <vector>

std::string saucerObject();    // the flying saucer of the mirror, strand and shadow effects
// The particle viewer's object: a turning wheel on a long mast, open enough
// for the particles to stay in view around it, and shaped and lit from
// below, where the orbit camera mostly is.
std::string spaceStationObject();
std::string coloramaObject();  // a torus knot
std::string hookArchObject();  // the animated arches of the final demo scene
// A lyric line: the text in block letters, built up by a timer.
std::string lyricLineObject(const std::string& text, double height, const std::string& texture);
std::string flagObject();         // two masts with their marker spheres
std::string furObject();          // a bumpy sphere for the fur shells
std::string blossomObject();      // a tiny octahedron
std::string meshFontObject();     // one node per character
std::string viewerRobotObject();  // the object viewer's toy robot
std::string testSceneObject();    // a rim, pillars and a pedestal round the effect test's origin
std::string scriptSceneObject();  // the scripted scene
std::string landscapeObject();    // a terrain grid

// The lyric lines of the demo: verse v (1-3), line l (1-8).
const std::vector<std::string>& lyricVerses();
std::string lyricTestLine();
