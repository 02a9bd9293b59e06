#pragma once
// The settings that name a file of a data directory ("loadedObject",
// "skyBoxFileName") come from the command line or the settings file, and
// their values are put into file paths. Only plain names are taken: no path
// separator, no "..", no drive letter. Any other value is refused with a
// warning naming the setting, and the part goes on without the file: an
// empty scene, a sky box without its picture.
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"

class Renderer;
class SkyBox;

class PlainNameSettings {
 public:
  // True for a name without '/', '\\', ':' and without "..".
  static bool isPlainName(const String& name);
  // The setting's value into `value`; false (and a warning naming the
  // setting) when it is not a plain name, with `value` then empty.
  static bool read(const char* key, String& value);
  // The object the setting names, or an empty linked scene when the name
  // is refused. A plain name that names no object is the object manager's
  // own error.
  static RefPtr<MeshContainer> loadObject(Renderer* renderer, const char* key);
  // Builds the sky box with the picture the setting names; false, leaving
  // it unbuilt (it then draws nothing), when the name is refused.
  static bool initSkyBox(SkyBox& skyBox, const char* key);
};
