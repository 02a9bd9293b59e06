#pragma once
// The parts' settings that name a file of a data directory ("loadedObject",
// "skyBoxFileName") take plain names only (SettingsReader::readPlainName): a
// refused name is reported naming the setting, and the part goes on without
// the file: an empty scene, a sky box without its picture.
#include "foundation/RefPtr.h"
#include "foundation/SettingsTable.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"

class Renderer;
class SkyBox;

class PlainNameSettings {
 public:
  // The object the setting names, as the part's content
  // (RM_Object::getShownObject), or an empty linked scene when the name is
  // refused. A plain name that names no object is the object manager's own
  // error.
  static RefPtr<MeshContainer> loadObject(Renderer* renderer, PlainNameSetting key);
  // Builds the sky box with the picture the setting names; false, leaving
  // it unbuilt (it then draws nothing), when the name is refused.
  static bool initSkyBox(SkyBox& skyBox, PlainNameSetting key);
};
