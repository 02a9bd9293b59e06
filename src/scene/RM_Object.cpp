#include "scene/RM_Object.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/SettingsReader.h"
#include "foundation/wFile.h"
#include "platform/sys/LoadPhases.h"
#include "scene/RM_Texture.h"
#include "scene/VrmlImport.h"

RM_Object rmObject;

namespace {

// Where an object is looked for: the VRML folder ("vrmlPath"), then the VYN
// folder ("objectPath"), named once when they are one.
String foldersLookedIn() {
  const String vrml = categoryDirectory("vrml");
  const String vyn = categoryDirectory("vyn");
  String folders = String(" in ") + quotedInput(vrml);
  return vrml == vyn ? folders : folders + " or " + quotedInput(vyn);
}

bool holdsSpheres(MeshContainer& scene) {
  for (int i = 0; i < scene.getOneMeshCount(); ++i) {
    if (scene.getOneMesh(i)->isSphere()) return true;
  }
  return false;
}

// Whether the converted scene holds what the converter makes of geometry: a
// mesh with triangles or a sphere (a marker that effects place things at).
bool holdsGeometry(MeshContainer& scene) { return scene.holdsTriangles() || holdsSpheres(scene); }

}  // namespace

void setResourceManagerRenderer(Renderer* renderer) {
  rmTexture.setRenderer(renderer);
  rmObject.setRenderer(renderer);
}

RM_Object::LoadedObject RM_Object::request(const String& name) {
  LoadedObject loaded = loadObjectIntern(name.toLower());
  LoadPhases::pause(5);
  return loaded;
}

RefPtr<MeshContainer> RM_Object::getObject(const String& name) { return request(name).object; }

RefPtr<MeshContainer> RM_Object::getShownObject(const String& name) {
  const LoadedObject loaded = request(name);
  MeshContainer& shown = *loaded.object;
  const LoadOutcome& outcome = loaded.outcome;
  if (outcome.told || shown.holdsTriangles()) return loaded.object;
  const char* holds = holdsSpheres(shown) ? "only sphere markers" : outcome.nodeless ? "no nodes" : "no triangles";
  consoleWarning(String("RM_Object::getShownObject - nothing to draw, the file holds ") + holds + ":" +
                 quotedInput(outcome.path));
  return loaded.object;
}

bool RM_Object::setting(BoolSetting key) {
  if (settings == nullptr) return runSettings().readBool(key);
  return SettingsReader(*settings, "the object manager's own settings").readBool(key);
}

RM_Object::LoadedObject RM_Object::loadObjectIntern(const String& name) {
  String vrmlPath;
  String vynPath;
  bool vrmlExists = buildFilePath(vrmlPath, name, "wrl", "vrml");
  bool vynExists = buildFilePath(vynPath, name, "vyn", "vyn");
  if (!vrmlExists && !vynExists) {
    fatalError(String("RM_Object::loadObjectIntern - Object not found:") + quotedInput(name) + foldersLookedIn());
    return faultTold(name, LoadOutcome());
  }
  bool everyTime = setting(SettingKey::vrmlEveryTime);
  if (vynExists && (!everyTime || !vrmlExists)) {
    // Asked for the VRML form that is not there: the stored form still is the object.
    if (everyTime) trace(String("RM_Object::loadObjectIntern - no VRML file, VYN file loaded:") + quotedInput(name));
    return loadVyn(name, vynPath);
  }
  return importVrml(name, vynPath);
}

RM_Object::LoadedObject RM_Object::loadVyn(const String& name, const String& vynPath) {
  LoadOutcome outcome;
  outcome.path = vynPath;
  RefPtr<MeshContainer> container(new MeshContainer(renderer));
  wFile file(vynPath, false);
  {
    LoadPhases::Scope phase(LoadPhase::vynRead);
    container->import(file);
  }
  file.close();
  if (!container->link()) {
    fatalError(String("RM_Object::loadObjectIntern - damaged VYN file") + because(container->getDamage()) + ":" +
               quotedInput(name));
    return faultTold(name, outcome);
  }
  return {container, outcome};
}

RM_Object::LoadedObject RM_Object::importVrml(const String& name, const String& vynPath) {
  RefPtr<VrmlImport> importer(new VrmlImport(renderer));
  importer->loadVrml(name);
  RefPtr<MeshContainer> container(importer->createMeshContainer());
  LoadOutcome outcome;
  outcome.path = importer->getFilePath();
  outcome.told = importer->toldFault();
  outcome.nodeless = !importer->heldNodes();
  // Nodes the reader knows and nothing to draw (a Switch, a Cone): not the
  // object the user asked for, and no other message says so (the
  // conversion tells a children list that ended early).
  if (importer->heldNodes() && !importer->toldFault() && !holdsGeometry(*container)) {
    consoleWarning(String("RM_Object::loadObjectIntern - the file holds no geometry the VRML reader converts:") +
                   quotedInput(importer->getFilePath()));
    outcome.told = true;
  }
  // The VRML tree is not needed past the conversion: its memory goes back
  // before the displays are built.
  importer = nullptr;
  container->link();
  bool written = setting(SettingKey::generateVYN) && writeVyn(*container, vynPath);
  if (setting(SettingKey::checkVYN)) {
    // Only the file this load wrote tells whether the conversion survives
    // the round trip; an older file would silently replace the conversion.
    if (written) {
      wFile file(vynPath, false);
      container->import(file);
      file.close();
    } else {
      consoleWarning(String("RM_Object::loadObjectIntern - checkVYN: no VYN file written by this load:") +
                     quotedInput(name));
    }
  }
  if (!container->link()) {
    fatalError(String("RM_Object::loadObjectIntern - VYN file read back damaged") + because(container->getDamage()) +
               ":" + quotedInput(name));
    return faultTold(name, outcome);
  }
  return {container, outcome};
}

bool RM_Object::writeVyn(MeshContainer& container, const String& vynPath) {
  if (setting(SettingKey::convVYNWithShadowInformation)) container.prepareShadowInfo();
  wFile file(vynPath, true);
  const bool opened = file.isOpened();
  if (opened) {
    container.serialize(file);
    file.close();
  }
  if (opened && !file.isDamaged()) return true;
  consoleWarning(String("RM_Object::loadObjectIntern - couldn't write VYN file") + because(file.getDamage()) + ":" +
                 quotedInput(vynPath));
  return false;
}

RefPtr<MeshContainer> RM_Object::emptyObject(const String& name) {
  RefPtr<MeshContainer> container(new MeshContainer(renderer, name));
  container->link();
  return container;
}

RM_Object::LoadedObject RM_Object::faultTold(const String& name, LoadOutcome outcome) {
  outcome.told = true;
  return {emptyObject(name), outcome};
}
