#pragma once
// RM_Object: turns an object name into a loaded, linked scene. An object is
// stored as a VYN file (directory "objectPath") or as a VRML 2 file
// (directory "vrmlPath"); a VRML import can also write the VYN file, so
// later loads take the faster form. Nothing is kept: every request reads the
// file again and gives the caller a container of its own.
//
// A request always yields a container: a name with no file, or a file that
// cannot be read, is reported and gives an empty, linked scene.
#include "foundation/RefPtr.h"
#include "foundation/SettingsTable.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"

class IniFile;
class Renderer;

class RM_Object {
 public:
  RM_Object() = default;
  virtual ~RM_Object() = default;
  RM_Object(const RM_Object&) = delete;
  RM_Object& operator=(const RM_Object&) = delete;

  void setRenderer(Renderer* owner) { renderer = owner; }
  Renderer* getRenderer() const { return renderer; }
  // The object of that name (letter case does not matter).
  RefPtr<MeshContainer> getObject(const String& name);
  // The object a mode shows as its content (the viewers', the scripted
  // scene's), as getObject gives it. When it holds no triangles and its
  // load told no fault, one console line names its file and says why: only
  // sphere markers (which effects load to place things at), no nodes, no
  // triangles.
  RefPtr<MeshContainer> getShownObject(const String& name);
  // Where the switches "vrmlEveryTime", "generateVYN",
  // "ConvVYNWithShadowInformation" and "checkVYN" are read; the run's
  // settings file unless a test gives its own.
  void setSettings(IniFile* source) { settings = source; }

 private:
  // What a load read and told.
  struct LoadOutcome {
    String path;            // the file read; empty when none was found
    bool told = false;      // a fault of the file was reported
    bool nodeless = false;  // a VRML file without nodes
  };
  // The object a load gave, with what happened on the way.
  struct LoadedObject {
    RefPtr<MeshContainer> object;
    LoadOutcome outcome;
  };

  // getObject's load: the name in lower case, then the loading pause.
  LoadedObject request(const String& name);
  LoadedObject loadObjectIntern(const String& name);
  LoadedObject loadVyn(const String& name, const String& vynPath);
  LoadedObject importVrml(const String& name, const String& vynPath);
  bool writeVyn(MeshContainer& container, const String& vynPath);
  RefPtr<MeshContainer> emptyObject(const String& name);
  // The empty object a load gives after it reported a fault.
  LoadedObject faultTold(const String& name, LoadOutcome outcome);
  bool setting(BoolSetting key);

  Renderer* renderer = nullptr;
  IniFile* settings = nullptr;
};

// The one object manager of the program.
extern RM_Object rmObject;

// Gives the resource managers the renderer they create everything with.
void setResourceManagerRenderer(Renderer* renderer);
