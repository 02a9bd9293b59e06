/*
 * Reads a file name from the settings and falls back to an empty result when the name is refused.
 */
#include "parts/PlainNameSettings.h"

#include "foundation/SettingsReader.h"
#include "scene/RM_Object.h"
#include "scene/SkyBox.h"

RefPtr<MeshContainer> PlainNameSettings::loadObject(Renderer* renderer, PlainNameSetting key) {
  String name;
  if (runSettings().readPlainName(key, name)) return rmObject.getShownObject(name);
  RefPtr<MeshContainer> empty(new MeshContainer(renderer));
  // A refused name still gives a scene object, so the caller needs no null check for it.
  empty->link();
  return empty;
}

bool PlainNameSettings::initSkyBox(SkyBox& skyBox, PlainNameSetting key) {
  String name;
  if (!runSettings().readPlainName(key, name)) return false;
  skyBox.init(name);
  return true;
}
