// The conversion of a parsed VRML tree into a MeshContainer.
//
// Every quantity moves from VRML's conventions into the engine's: lengths
// are scaled by 0.1 and z is mirrored (vrmlToEngineMatrix), rotations,
// normals and texture coordinates follow, and the winding of every triangle
// is reversed. Each Transform becomes a mesh node whose Shapes fill its mesh;
// lights, viewpoints, time sensors, interpolators and routes become the
// container's own. Fields are looked up by name, the last occurrence wins.
//
// Face sets come from outside, so they are taken with care: polygons are
// split at their separators and fan-triangulated, and a face naming a
// vertex, normal, colour or texture coordinate that does not exist is
// reported and left out, so the mesh never holds an index out of range.
#include <cstdint>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "platform/sys/LoadPhases.h"
#include "platform/sys/Signals.h"
#include "scene/MeshContainer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"
#include "scene/VrmlImport.h"

Matrix vrmlToEngineMatrix(0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f, 0.0f, 0.0f, 0.0f, 0.0f,
                          1.0f);

namespace {

// Converting a huge tree is a long step: its loops over nodes and elements
// look at the stop request every so many passes.
StopCheck conversionStopCheck{VrmlImport::conversionPassesPerStopLook};

Vector toEnginePoint(const Vector& p) {
  Vector v = p;
  v.transformCoord(vrmlToEngineMatrix);
  return v;
}

Quaternion toEngineRotation(const Quaternion& q) { return Quaternion(q.x, q.y, -q.z, -q.w); }
Vector toEngineNormal(const Vector& n) { return Vector(n.x, n.y, -n.z); }
Color toColor(const Vector& c) { return Color(c.x, c.y, c.z, 1.0f); }

// The last section of the list carrying that name, or null.
const VrmlSection* findField(const VrmlSectionList& list, const char* name) {
  const VrmlSection* found = nullptr;
  for (int i = 0; i < list.getCount(); ++i) {
    if (list.getSection(i).getName() == name) found = &list.getSection(i);
  }
  return found;
}

float floatField(const VrmlSectionList& list, const char* name, float fallback) {
  const VrmlSection* s = findField(list, name);
  return s != nullptr && s->getKind() == VrmlSection::kindFloat ? s->getFloat() : fallback;
}

bool boolField(const VrmlSectionList& list, const char* name, bool fallback) {
  const VrmlSection* s = findField(list, name);
  return s != nullptr && s->getKind() == VrmlSection::kindBool ? s->getBool() : fallback;
}

Vector vectorField(const VrmlSectionList& list, const char* name, const Vector& fallback) {
  const VrmlSection* s = findField(list, name);
  return s != nullptr && s->getVector() != nullptr ? *s->getVector() : fallback;
}

Quaternion rotationField(const VrmlSectionList& list, const char* name, const Quaternion& fallback) {
  const VrmlSection* s = findField(list, name);
  return s != nullptr && s->getQuaternion() != nullptr ? *s->getQuaternion() : fallback;
}

const VrmlArray* arrayField(const VrmlSectionList& list, const char* name) {
  const VrmlSection* s = findField(list, name);
  return s != nullptr ? s->getArray() : nullptr;
}

// The first array of a node's list (its "point", "vector" or "color").
const VrmlArray* firstArray(const VrmlSectionList* list) {
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->getCount(); ++i) {
    if (list->getSection(i).getArray() != nullptr) return list->getSection(i).getArray();
  }
  return nullptr;
}

Vector elementVector(const VrmlArray& array, int i) {
  const Vector* v = array.getElement(i).getVector();
  return v != nullptr ? *v : Vector(0, 0, 0);
}

// "<text>:<node>", or the text alone for a node without a name (a Transform
// written first in its file without DEF).
String withNodeName(const char* text, const String& node) {
  return node.length() == 0 ? String(text) : String(text) + ":" + quotedInput(node);
}

bool isNode(const VrmlSection& s, const char* type) { return s.getKind() == VrmlSection::kindList && s.getType() == type; }

String textPart(const String& text, int from, int count) {
  String out = text;
  out.erase(from + count, out.length() - from - count);
  out.erase(0, from);
  return out;
}

// A url's extension as a texture name leaves it off: the text after the
// first '.' of its file part, empty without one.
String urlExtension(const String& url) {
  const char* chars = url.getChars();
  int start = 0;
  for (int i = 0; i < url.length(); ++i) {
    if (chars[i] == '/' || chars[i] == '\\') start = i + 1;
  }
  for (int i = start; i < url.length(); ++i) {
    if (chars[i] == '.') return textPart(url, i + 1, url.length() - i - 1);
  }
  return String();
}

// Where the corners of one triangle come from: their positions in the index
// lists (per-corner entries) and the polygon they belong to (per-face ones).
struct TriangleSource {
  int32_t entry[3];
  int32_t polygon;
};

// The index lists and flags of one face set.
struct FaceSetData {
  const VrmlArray* coordIndex = nullptr;
  const VrmlArray* texCoordIndex = nullptr;
  const VrmlArray* colorIndex = nullptr;
  const VrmlArray* normalIndex = nullptr;
  const VrmlArray* texCoords = nullptr;
  bool colorPerVertex = true;
  bool normalPerVertex = false;
};

class VrmlConverter {
 public:
  // The importer ends every message of the conversion with the file the
  // tree was read from and the node's line.
  VrmlConverter(const VrmlImport& source, MeshContainer& target)
      : importer(source), renderer(source.getRenderer()), container(target) {}

  void convertRoot(const VrmlSectionList& root);

 private:
  void convertTimer(const VrmlSection& section);
  void convertCamera(const VrmlSection& section);
  void convertPositionInterpolator(const VrmlSection& section, bool colours);
  void convertOrientationInterpolator(const VrmlSection& section);
  void convertCoordinateInterpolator(const VrmlSection& section);
  bool convertSharedNode(const VrmlSection& section);
  void convertLight(const VrmlSection& section, const String& parentName);
  void convertTransform(const VrmlSection& section, const String& parentName);
  void convertChildren(const VrmlSectionList& list, OneMesh& node, const String& parentName);
  void convertSwitch(const VrmlSection& section);
  void convertShape(const VrmlSectionList& list, OneMesh& node);
  int convertAppearance(const VrmlSectionList& list, Mesh& mesh);
  void tellPictureLookedFor(const String& url, const String& name, int line);
  void convertFaceSet(const VrmlSection& section, OneMesh& node, int material);
  void addFaces(Mesh& mesh, const FaceSetData& data, int material, const VrmlSection& faceSet);
  bool cornersInRange(const Mesh& mesh, const FaceSetData& data, const TriangleSource& source, int coordCount) const;
  void convertSphere(const VrmlSectionList& list, OneMesh& node);
  void convertRoute(const VrmlSection& section);
  String uniqueNodeName(const String& name);

  const VrmlImport& importer;
  Renderer* renderer;
  MeshContainer& container;
};

void convertMaterial(const VrmlSectionList* list, Material& material) {
  float ambientIntensity = 1.0f;
  bool transparent = false;
  material.power = 0.0f;
  for (int i = 0; list != nullptr && i < list->getCount(); ++i) {
    const VrmlSection& s = list->getSection(i);
    const String& name = s.getName();
    const Vector* colour = s.getVector();
    if (name == "diffuseColor" && colour != nullptr) material.diffuse = toColor(*colour);
    if (name == "specularColor" && colour != nullptr) material.specular = toColor(*colour);
    if (name == "emissiveColor" && colour != nullptr) material.emissive = toColor(*colour);
    if (name == "ambientIntensity" && s.getKind() == VrmlSection::kindFloat) ambientIntensity = s.getFloat();
    if (name == "shininess" && s.getKind() == VrmlSection::kindFloat) material.power = s.getFloat() * 128.0f;
    if (name == "transparency" && s.getKind() == VrmlSection::kindFloat) transparent = s.getFloat() > 1e-7f;
  }
  const Color& d = material.diffuse;
  material.ambient = Color(d.r * ambientIntensity, d.g * ambientIntensity, d.b * ambientIntensity, 1.0f);
  if (transparent) {
    material.blendOperation = 1;  // add
    material.srcBlend = 4;        // source alpha
    material.destBlend = 5;       // inverse source alpha
  }
  material.lit = true;
  material.twoSided = true;
  material.unbindTexture = true;
}

// A face set whose Shape has no Appearance names material 0, which its mesh
// may never get: such a mesh is given default materials up to the highest
// one its faces name.
void addMissingMaterials(Mesh& mesh) {
  int highest = -1;
  for (int t = 0; t < mesh.triangles.getCount(); ++t) {
    conversionStopCheck.step();
    if (mesh.triangles[t].material > highest) highest = mesh.triangles[t].material;
  }
  while (mesh.materials.getCount() <= highest) convertMaterial(nullptr, mesh.getMaterial(mesh.addMaterials(1)));
}

void VrmlConverter::convertRoot(const VrmlSectionList& root) {
  for (int i = 0; i < root.getCount(); ++i) {
    conversionStopCheck.step();
    const VrmlSection& s = root.getSection(i);
    if (s.getKind() != VrmlSection::kindList) continue;
    const String& type = s.getType();
    if (type == "SpotLight" || type == "PointLight" || type == "DirectionalLight") {
      convertLight(s, "none");
    } else if (type == "Transform") {
      convertTransform(s, "none");
    } else if (type == "Switch") {
      convertSwitch(s);
    } else if (type == "ROUTE") {
      convertRoute(s);
    } else {
      convertSharedNode(s);
    }
  }
  for (int i = 0; i < container.getOneMeshCount(); ++i) {
    RefPtr<Mesh> mesh = container.getMesh(i);
    if (!mesh.isNull()) addMissingMaterials(*mesh);
  }
}

// The nodes that convert the same wherever they stand: viewpoints, timers
// and interpolators. False for any other section.
bool VrmlConverter::convertSharedNode(const VrmlSection& s) {
  const String& type = s.getType();
  if (type == "Viewpoint") {
    convertCamera(s);
  } else if (type == "TimeSensor") {
    convertTimer(s);
  } else if (type == "PositionInterpolator") {
    convertPositionInterpolator(s, false);
  } else if (type == "ColorInterpolator") {
    convertPositionInterpolator(s, true);
  } else if (type == "OrientationInterpolator") {
    convertOrientationInterpolator(s);
  } else if (type == "CoordinateInterpolator") {
    convertCoordinateInterpolator(s);
  } else {
    return false;
  }
  return true;
}

void VrmlConverter::convertTimer(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  RefPtr<Timer> timer(new Timer(section.getName()));
  timer->setLoop(boolField(*list, "loop", false));
  timer->setCycleInterval(floatField(*list, "cycleInterval", 1.0f));
  container.addTimer(timer);
}

void VrmlConverter::convertCamera(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  RefPtr<OneCamera> camera(new OneCamera(section.getName()));
  camera->setPosition(toEnginePoint(vectorField(*list, "position", Vector(0, 0, 0))));
  camera->setOrientation(toEngineRotation(rotationField(*list, "orientation", Quaternion(1, 0, 0, 0))));
  camera->setFieldOfView(floatField(*list, "fieldOfView", 0.6024f));
  camera->updateMatrix();
  container.addCamera(camera);
}

template <class Interpolator>
void addKeys(Interpolator& interpolator, const VrmlSectionList& list) {
  const VrmlArray* keys = arrayField(list, "key");
  for (int i = 0; keys != nullptr && i < keys->getCount(); ++i) {
    conversionStopCheck.step();
    interpolator.addKey(keys->getElement(i).getFloat());
  }
}

// Colour interpolators share the position interpolator; their colours travel
// unchanged as vectors.
void VrmlConverter::convertPositionInterpolator(const VrmlSection& section, bool colours) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  RefPtr<PositionInterPolator> interpolator(new PositionInterPolator(section.getName()));
  addKeys(*interpolator, *list);
  const VrmlArray* values = arrayField(*list, "keyValue");
  for (int i = 0; values != nullptr && i < values->getCount(); ++i) {
    conversionStopCheck.step();
    Vector v = elementVector(*values, i);
    interpolator->addKeyValue(colours ? v : toEnginePoint(v));
  }
  interpolator->removeUnusedKeys();
  container.addPositionInterPolator(interpolator);
}

void VrmlConverter::convertOrientationInterpolator(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  RefPtr<RotationInterPolator> interpolator(new RotationInterPolator(section.getName()));
  addKeys(*interpolator, *list);
  const VrmlArray* values = arrayField(*list, "keyValue");
  for (int i = 0; values != nullptr && i < values->getCount(); ++i) {
    conversionStopCheck.step();
    const Quaternion* q = values->getElement(i).getQuaternion();
    interpolator->addKeyValue(toEngineRotation(q != nullptr ? *q : Quaternion(1, 0, 0, 0)));
  }
  interpolator->removeUnusedKeys();
  container.addRotationInterPolator(interpolator);
}

void VrmlConverter::convertCoordinateInterpolator(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  RefPtr<CoordInterPolator> interpolator(new CoordInterPolator(section.getName()));
  addKeys(*interpolator, *list);
  const VrmlArray* values = arrayField(*list, "keyValue");
  for (int i = 0; values != nullptr && i < values->getCount(); ++i) {
    conversionStopCheck.step();
    interpolator->addKeyValue(toEnginePoint(elementVector(*values, i)));
  }
  container.addCoordInterPolator(interpolator);
}

void VrmlConverter::convertLight(const VrmlSection& section, const String& parentName) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  const String& type = section.getType();
  float intensity = floatField(*list, "intensity", 1.0f);
  Color colour = toColor(vectorField(*list, "color", Vector(1, 1, 1)));
  Vector location = toEnginePoint(vectorField(*list, "location", Vector(0, 0, 0)));
  Vector attenuation = vectorField(*list, "attenuation", Vector(1, 0, 0));
  float radius = floatField(*list, "radius", 10.0f) / 10.0f;
  bool on = boolField(*list, "on", false);
  RefPtr<OneLight> light;
  if (type == "SpotLight") {
    RefPtr<OneSpotLight> spot(new OneSpotLight(section.getName(), renderer));
    Vector direction = vectorField(*list, "direction", Vector(0, 1, 0));
    direction.transformNormal(vrmlToEngineMatrix);
    direction.scale(10.0f);
    spot->setColor(colour);
    spot->setIntensity(intensity);
    spot->setAttenuation(attenuation);
    spot->setRadius(radius);
    spot->setLocation(location);
    spot->setDirection(direction);
    spot->setBeamWidth(floatField(*list, "beamWidth", 0.0f));
    spot->setCutOffAngle(floatField(*list, "cutOffAngle", 0.0f));
    light = spot.get();
  } else if (type == "PointLight") {
    RefPtr<OnePointLight> point(new OnePointLight(section.getName(), renderer));
    point->setColor(colour);
    point->setIntensity(intensity);
    point->setAttenuation(attenuation);
    point->setRadius(radius);
    point->setLocation(location);
    light = point.get();
  } else {
    RefPtr<OneDirectionalLight> directional(new OneDirectionalLight(section.getName(), renderer));
    directional->setColor(colour);
    directional->setIntensity(intensity);
    directional->setDirection(toEngineNormal(vectorField(*list, "direction", Vector(1, 0, 0))));
    light = directional.get();
  }
  light->setOn(on);
  container.addLight(light, parentName);
}

// The transform fields reach the node only when its children list is met,
// so fields written after "children" are not applied.
void VrmlConverter::convertTransform(const VrmlSection& section, const String& parentName) {
  String nodeName = uniqueNodeName(section.getName());
  int index = container.addMesh(RefPtr<Mesh>(new Mesh), nodeName, parentName);
  RefPtr<OneMesh> node = container.getOneMesh(index);
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  Vector translation(0, 0, 0);
  Quaternion rotation(1, 0, 0, 0);
  Vector scale(1, 1, 1);
  Quaternion scaleOrientation(1, 0, 0, 0);
  for (int i = 0; i < list->getCount(); ++i) {
    const VrmlSection& s = list->getSection(i);
    const String& name = s.getName();
    if (name == "translation" && s.getVector() != nullptr) translation = *s.getVector();
    if (name == "scale" && s.getVector() != nullptr) scale = *s.getVector();
    if (name == "rotation" && s.getQuaternion() != nullptr) rotation = toEngineRotation(*s.getQuaternion());
    if (name == "scaleOrientation" && s.getQuaternion() != nullptr) {
      scaleOrientation = toEngineRotation(*s.getQuaternion());
    }
    if (isNode(s, "Children")) {
      node->setTranslation(toEnginePoint(translation));
      node->setRotation(rotation);
      node->setScale(scale);
      node->setScaleOrientation(scaleOrientation);
      if (s.getList() != nullptr) convertChildren(*s.getList(), *node, nodeName);
    }
    if (isNode(s, "ROUTE")) convertRoute(s);
  }
}

// Nodes are tied to their parents by name. A Transform written without DEF
// is named after the token before it ("[", "children"), so nested ones would
// share a name and link to the wrong parent or to themselves: a name already
// taken gets the node's number, and its children name it so.
String VrmlConverter::uniqueNodeName(const String& name) {
  for (int i = 0; i < container.getOneMeshCount(); ++i) {
    conversionStopCheck.step();
    if (container.getOneMesh(i)->getName() == name) return name + "#" + String(container.getOneMeshCount());
  }
  return name;
}

void VrmlConverter::convertChildren(const VrmlSectionList& list, OneMesh& node, const String& parentName) {
  for (int i = 0; i < list.getCount(); ++i) {
    conversionStopCheck.step();
    const VrmlSection& s = list.getSection(i);
    if (s.getKind() != VrmlSection::kindList) continue;
    const String& type = s.getType();
    if (type == "Shape") {
      if (s.getList() != nullptr) convertShape(*s.getList(), node);
    } else if (type == "Transform") {
      convertTransform(s, parentName);
    } else if (type == "SpotLight" || type == "PointLight" || type == "DirectionalLight") {
      convertLight(s, parentName);
    } else {
      convertSharedNode(s);
    }
  }
}

// Nothing chosen by a Switch is converted; only its routes are.
void VrmlConverter::convertSwitch(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  for (int i = 0; list != nullptr && i < list->getCount(); ++i) {
    if (isNode(list->getSection(i), "ROUTE")) convertRoute(list->getSection(i));
  }
}

void VrmlConverter::convertShape(const VrmlSectionList& list, OneMesh& node) {
  int material = 0;
  for (int i = 0; i < list.getCount(); ++i) {
    const VrmlSection& s = list.getSection(i);
    bool geometry = isNode(s, "Appearance") || isNode(s, "IndexedFaceSet");
    // A sphere node keeps no mesh for further geometry to go into.
    if (geometry && node.getMesh().isNull()) {
      consoleWarning(withNodeName("VrmlImport::createMeshContainer - geometry after a sphere skipped", node.getName()) +
                     importer.atLine(s.getLine()));
      continue;
    }
    if (isNode(s, "Appearance")) {
      if (s.getList() != nullptr) material = convertAppearance(*s.getList(), *node.getMesh());
    } else if (isNode(s, "IndexedFaceSet")) {
      convertFaceSet(s, node, material);
    } else if (isNode(s, "Sphere")) {
      if (s.getList() != nullptr) convertSphere(*s.getList(), node);
    }
    const String* source = s.getString();
    if (s.getType() == "USE" && s.getName() == "geometry" && source != nullptr) node.setSource(*source);
  }
}

int VrmlConverter::convertAppearance(const VrmlSectionList& list, Mesh& mesh) {
  int m = mesh.addMaterials(1);
  for (int i = 0; i < list.getCount(); ++i) {
    const VrmlSection& s = list.getSection(i);
    if (isNode(s, "Material")) convertMaterial(s.getList(), mesh.getMaterial(m));
    if (!isNode(s, "ImageTexture") || s.getList() == nullptr) continue;
    const VrmlSectionList& texture = *s.getList();
    for (int k = 0; k < texture.getCount(); ++k) {
      const VrmlSection& url = texture.getSection(k);
      const String* text = url.getString();
      if (url.getName() == "url" && text != nullptr) {
        const String name = text->getFileName();
        tellPictureLookedFor(*text, name, s.getLine());
        mesh.getMaterial(m).textureNames.add(name);
      }
    }
  }
  return m;
}

// Textures are JPEG pictures: a url of another kind ("wood.png") names the
// picture "<name>.jpg" of the texture directory, which the user is told
// when that picture is missing.
void VrmlConverter::tellPictureLookedFor(const String& url, const String& name, int line) {
  const String extension = urlExtension(url);
  if (extension.length() == 0 || extension.toLower() == "jpg") return;
  String path;
  if (buildFilePath(path, name, "jpg", "Textures")) return;
  consoleWarning(String("VrmlImport::createMeshContainer - texture url not a .jpg picture, looked for as ") +
                 quotedInput(path) + ":" + quotedInput(url) + importer.atLine(line));
}

void VrmlConverter::convertFaceSet(const VrmlSection& section, OneMesh& node, int material) {
  Mesh& mesh = *node.getMesh();
  mesh.setName(section.getName());
  const VrmlSectionList* list = section.getList();
  if (list == nullptr) return;
  FaceSetData data;
  for (int i = 0; i < list->getCount(); ++i) {
    const VrmlSection& s = list->getSection(i);
    const String& name = s.getName();
    if (isNode(s, "Coordinate")) {
      node.setCoordName(name);
      if (const VrmlArray* points = firstArray(s.getList())) {
        mesh.addVertices(points->getCount(), true);
        for (int j = 0; j < points->getCount(); ++j) {
          conversionStopCheck.step();
          mesh.getVertex(j) = toEnginePoint(elementVector(*points, j));
        }
      }
    } else if (isNode(s, "TextureCoordinate")) {
      data.texCoords = firstArray(s.getList());
    } else if (isNode(s, "Normal")) {
      if (const VrmlArray* normals = firstArray(s.getList())) {
        mesh.addNormals(normals->getCount(), true);
        for (int k = 0; k < normals->getCount(); ++k) {
          conversionStopCheck.step();
          mesh.getNormal(k) = toEngineNormal(elementVector(*normals, k));
        }
      }
    } else if (isNode(s, "Color")) {
      if (const VrmlArray* colours = firstArray(s.getList())) {
        mesh.addColors(colours->getCount(), true);
        for (int l = 0; l < colours->getCount(); ++l) {
          conversionStopCheck.step();
          mesh.getColor(l) = toColor(elementVector(*colours, l));
        }
      }
    } else if (s.getArray() != nullptr) {
      // An empty index list is as if it were not written: exporters write
      // "colorIndex [ ]" for faces that take their colours some other way.
      const VrmlArray* indices = s.getArray()->getCount() > 0 ? s.getArray() : nullptr;
      if (name == "coordIndex") data.coordIndex = indices;
      if (name == "texCoordIndex") data.texCoordIndex = indices;
      if (name == "colorIndex") data.colorIndex = indices;
      if (name == "normalIndex") data.normalIndex = indices;
    } else if (s.getKind() == VrmlSection::kindBool) {
      if (name == "colorPerVertex") data.colorPerVertex = s.getBool();
      if (name == "normalPerVertex") data.normalPerVertex = s.getBool();
      // Faces written clockwise are seen from both sides.
      if (name == "ccw" && material < mesh.materials.getCount()) mesh.getMaterial(material).twoSided = !s.getBool();
    }
  }
  if (data.coordIndex == nullptr) return;
  // Texture coordinates without any to index: every face uses the one default.
  if (data.texCoords != nullptr && data.texCoords->getCount() == 0) data.texCoords = nullptr;
  if (data.texCoords == nullptr) data.texCoordIndex = nullptr;
  addFaces(mesh, data, material, section);
}

// Splits the coordIndex list into polygons at its -1 separators (the last
// polygon may end without one) and fans each into triangles.
void triangulate(const VrmlArray& coordIndex, Array<TriangleSource>& triangles, int& shortPolygons) {
  int count = coordIndex.getCount();
  int start = 0;
  int polygon = 0;
  for (int e = 0; e <= count; ++e) {
    conversionStopCheck.step();
    if (e < count && coordIndex.getElement(e).getInt() != -1) continue;
    int corners = e - start;
    if (corners >= 3) {
      for (int k = 1; k + 1 < corners; ++k) {
        TriangleSource& t = *triangles.grow(1);
        t.entry[0] = start + k + 1;  // the winding is reversed
        t.entry[1] = start + k;
        t.entry[2] = start;
        t.polygon = polygon;
      }
    } else if (corners > 0) {
      ++shortPolygons;
    }
    if (corners > 0) ++polygon;
    start = e + 1;
  }
}

bool indexInRange(const VrmlArray* indices, int entry, int offset, int count) {
  if (entry >= indices->getCount()) return false;
  int i = indices->getElement(entry).getInt();
  return i >= 0 && i < count - offset;
}

// An index list of the normals or colours: per corner or one per polygon.
bool attributeInRange(const VrmlArray* indices, bool perVertex, const TriangleSource& t, int offset, int count) {
  if (indices == nullptr) return true;
  for (int k = 0; k < 3; ++k) {
    if (!indexInRange(indices, perVertex ? t.entry[k] : t.polygon, offset, count)) return false;
  }
  return true;
}

bool VrmlConverter::cornersInRange(const Mesh& mesh, const FaceSetData& data, const TriangleSource& t,
                                   int coordCount) const {
  for (int k = 0; k < 3; ++k) {
    if (!indexInRange(data.coordIndex, t.entry[k], mesh.vertexOffset, mesh.vertices.getCount())) return false;
    // A texCoordIndex shorter than the faces leaves the rest on coordinate 0.
    if (data.texCoordIndex != nullptr && t.entry[k] < data.texCoordIndex->getCount() &&
        !indexInRange(data.texCoordIndex, t.entry[k], 0, coordCount)) {
      return false;
    }
  }
  return attributeInRange(data.normalIndex, data.normalPerVertex, t, mesh.normalOffset, mesh.normals.getCount()) &&
         attributeInRange(data.colorIndex, data.colorPerVertex, t, mesh.colorOffset, mesh.colors.getCount());
}

int32_t entryOf(const VrmlArray& indices, int entry) {
  return entry < indices.getCount() ? indices.getElement(entry).getInt() : 0;
}

void setAttribute(Triangle& triangle, const VrmlArray* indices, bool perVertex, const TriangleSource& t, bool normals) {
  if (indices == nullptr) return;
  int32_t i[3];
  for (int k = 0; k < 3; ++k) i[k] = entryOf(*indices, perVertex ? t.entry[k] : t.polygon);
  if (normals) {
    triangle.setNormals(i[0], i[1], i[2]);
  } else {
    triangle.setColors(i[0], i[1], i[2]);
  }
}

void VrmlConverter::addFaces(Mesh& mesh, const FaceSetData& data, int material, const VrmlSection& faceSet) {
  mesh.setTextureChannelCount(1);
  TextureCoordChannel& coords = *mesh.getTextureCoordChannel(0);
  int coordCount = data.texCoords != nullptr ? data.texCoords->getCount() : 1;
  coords.addCoords(coordCount, true, 2);
  for (int e = 0; data.texCoords != nullptr && e < coordCount; ++e) {
    conversionStopCheck.step();
    Vector uv = elementVector(*data.texCoords, e);
    coords.getCoord(e).set(uv.x, 1.0f - uv.y, 0.0f, 0.0f);
  }

  int shortPolygons = 0;
  Array<TriangleSource> all;
  triangulate(*data.coordIndex, all, shortPolygons);
  Array<TriangleSource> kept;
  for (int t = 0; t < all.getCount(); ++t) {
    conversionStopCheck.step();
    if (cornersInRange(mesh, data, all[t], coordCount)) kept.add(all[t]);
  }
  const String& name = faceSet.getName();
  if (shortPolygons > 0) {
    consoleWarning(withNodeName("VrmlImport::createMeshContainer - faces with fewer than three corners skipped", name) +
                   " " + String(shortPolygons) + importer.atLine(faceSet.getLine()));
  }
  if (kept.getCount() < all.getCount()) {
    consoleWarning(withNodeName("VrmlImport::createMeshContainer - faces with an index out of range skipped", name) +
                   " " + String(all.getCount() - kept.getCount()) + importer.atLine(faceSet.getLine()));
  }

  int count = kept.getCount();
  mesh.getTextureFaceChannel(0)->addFaces(count, true);
  mesh.addTriangles(count, true);
  for (int n = 0; n < count; ++n) {
    conversionStopCheck.step();
    const TriangleSource& source = kept[n];
    const int32_t* e = source.entry;
    Triangle& triangle = mesh.getTriangle(n);
    triangle.setVertices(entryOf(*data.coordIndex, e[0]), entryOf(*data.coordIndex, e[1]),
                         entryOf(*data.coordIndex, e[2]));
    setAttribute(triangle, data.normalIndex, data.normalPerVertex, source, true);
    setAttribute(triangle, data.colorIndex, data.colorPerVertex, source, false);
    TextureFace& face = mesh.getTextureFaceChannel(0)->getFace(n);
    if (data.texCoordIndex != nullptr) {
      face.set(entryOf(*data.texCoordIndex, e[0]), entryOf(*data.texCoordIndex, e[1]),
               entryOf(*data.texCoordIndex, e[2]));
    }
    face.addOffset(mesh, 0);
    triangle.setMaterial(material);
    triangle.addOffsets(mesh);
  }
}

void VrmlConverter::convertSphere(const VrmlSectionList& list, OneMesh& node) {
  node.setMesh(RefPtr<Mesh>());
  node.setSphere(true);
  const VrmlSection* radius = findField(list, "radius");
  if (radius != nullptr && radius->getKind() == VrmlSection::kindFloat) node.setRadius(radius->getFloat());
}

// "node.set_field": the node name before the first '.', the field after the
// first '_' of the rest.
void splitRouteEnd(const String& text, String& node, String& field) {
  int dot = text.find('.');
  field = String();
  if (dot < 0) {
    node = text;
    return;
  }
  node = textPart(text, 0, dot);
  String rest = textPart(text, dot + 1, text.length() - dot - 1);
  int underscore = rest.find('_');
  if (underscore >= 0) field = textPart(rest, underscore + 1, rest.length() - underscore - 1);
}

void VrmlConverter::convertRoute(const VrmlSection& section) {
  const VrmlSectionList* list = section.getList();
  if (list == nullptr || list->getCount() < 2) return;
  const String* from = list->getSection(0).getString();
  const String* to = list->getSection(1).getString();
  if (from == nullptr || to == nullptr) return;
  String fromNode, fromField, toNode, toField;
  splitRouteEnd(*from, fromNode, fromField);
  splitRouteEnd(*to, toNode, toField);
  container.addRoute(fromNode, toNode, fromField, toField);
}

}  // namespace

MeshContainer* VrmlImport::createMeshContainer() {
  LoadPhases::Scope phase(LoadPhase::vrmlConverted);
  MeshContainer* container = new MeshContainer(renderer, fileName);
  if (!root.isNull()) VrmlConverter(*this, *container).convertRoot(*root);
  if (earlyListEnd.count > 0) tellEarlyListEnds(*container);
  return container;
}

// Told once the scene is converted, so the line can say whether anything of
// the file is drawn at all.
void VrmlImport::tellEarlyListEnds(MeshContainer& scene) {
  String more = earlyListEnd.count > 1 ? String(", and ") + String(earlyListEnd.count - 1) + " more" : String();
  consoleWarning(String("VrmlImport::createMeshContainer - ") + (scene.holdsTriangles() ? "" : "nothing to draw: ") +
                 "children list ended early at a node the reader does not read, the nodes after it not read:" +
                 earlyListEnd.node + atLine(earlyListEnd.line) + more);
  faultTold = true;
}
