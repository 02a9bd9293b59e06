#include "scene/VrmlImport.h"

#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/wFile.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDelimiter(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == ',';
}

const String& emptyToken() {
  static const String empty;
  return empty;
}

}  // namespace

VrmlImport::VrmlImport(Renderer* rendererToUse) : renderer(rendererToUse), root(new VrmlSectionList) {}

void VrmlImport::loadVrml(const String& name) {
  fileName = name;
  root = new VrmlSectionList;
  String path;
  bool found = buildFilePath(path, name, "wrl", "vrml");
  wFile file;
  if (found) file.open(path, false);
  if (!file.isOpened()) {
    fatalError(String("VrmlImport::loadVrml - file not found:") + name);
    return;
  }
  int length = file.size(true);
  Array<char> buffer;
  if (!buffer.setCountFromFile(length, file)) length = 0;
  if (length > 0) file.read(buffer.at(0), length);
  file.close();
  setText(buffer.at(0), length);
  parse();
  setText(nullptr, 0);
}

void VrmlImport::setText(const char* newText, int length) {
  text = newText;
  textLength = newText != nullptr && length > 0 ? length : 0;
  position = 0;
}

// ---------------------------------------------------------------- tokens

void VrmlImport::skipBlanksAndComments() {
  for (;;) {
    while (position < textLength && isBlank(text[position])) ++position;
    if (position >= textLength || text[position] != '#') return;
    while (position < textLength && text[position] != '\r' && text[position] != '\n') ++position;
    if (position < textLength) ++position;
  }
}

// Makes the text the current token, shifting the older two. The token
// buffer holds 511 characters; the rest of a longer token is dropped.
void VrmlImport::takeToken(const char* start, int length) {
  if (length > tokenBufferSize - 1) {
    if (!reportedLongToken) {
      trace(String("VrmlImport::readToken - token longer than ") + String(tokenBufferSize - 1) +
            " characters cut at position " + String(static_cast<int>(start - text)));
    }
    reportedLongToken = true;
    length = tokenBufferSize - 1;
  }
  std::memcpy(tokenBuffer, start, static_cast<size_t>(length));
  tokenBuffer[length] = '\0';
  current = (current + 1) % 3;
  tokens[current] = tokenBuffer;
}

const String& VrmlImport::readToken() {
  skipBlanksAndComments();
  if (atEnd()) return emptyToken();
  const char* start = text + position;
  if (isDelimiter(*start)) {
    ++position;
    takeToken(start, 1);
    return currentToken();
  }
  int end = position;
  while (end < textLength && !isBlank(text[end]) && !isDelimiter(text[end])) ++end;
  position = end;
  takeToken(start, static_cast<int>(text + end - start));
  return currentToken();
}

const String& VrmlImport::readQuotedString() {
  skipBlanksAndComments();
  while (position < textLength && text[position] != '"') ++position;
  if (atEnd()) return emptyToken();
  int start = ++position;
  while (position < textLength && text[position] != '"') ++position;
  int length = position - start;
  if (position < textLength) ++position;
  takeToken(text + start, length);
  return currentToken();
}

bool VrmlImport::readUntil(const char* closing) {
  readToken();
  return !atEnd() && currentToken() != closing;
}

// ---------------------------------------------------------------- tree

void VrmlImport::parse() {
  position = 0;
  reportedLongToken = false;
  reportedDeepNesting = false;
  root = new VrmlSectionList;
  currentList = root.get();
  openLists.clear();
  openLists.add(currentList);
  for (;;) {
    readToken();
    if (atEnd()) break;
    readTopLevelNode();
  }
  openLists.clear();
  currentList = nullptr;
}

// Appends a node section with a new list and makes that list current; false
// (nothing appended) when the nesting limit is reached.
bool VrmlImport::beginNode(const char* type, const String& name) {
  if (openLists.getCount() > maxNesting) {
    if (!reportedDeepNesting) {
      fatalError(String("VrmlImport::parse - nodes nested deeper than ") + String(maxNesting) +
                 ", the inner ones are passed over");
    }
    reportedDeepNesting = true;
    return false;
  }
  VrmlSection& section = currentList->addSection();
  section.setName(name);
  section.setType(type);
  auto* list = new VrmlSectionList;
  section.setList(list);
  openLists.add(list);
  currentList = list;
  return true;
}

void VrmlImport::endNode() {
  openLists.setCount(openLists.getCount() - 1);
  currentList = openLists[openLists.getCount() - 1];
}

bool VrmlImport::isOpen(const VrmlSectionList* list) const {
  for (int i = 0; i < openLists.getCount(); ++i) {
    if (openLists[i] == list) return true;
  }
  return false;
}

// Breadth first, so the match nearest the top wins; a list shared by
// several sections is looked through once.
VrmlSectionList* VrmlImport::getSectionByName(const String& name) {
  if (++searchCount == 0) ++searchCount;
  Array<VrmlSectionList*> work;
  work.add(root.get());
  root->markVisited(searchCount);
  for (int w = 0; w < work.getCount(); ++w) {
    VrmlSectionList* list = work[w];
    for (int i = 0; i < list->getCount(); ++i) {
      const VrmlSection& section = list->getSection(i);
      if (section.getKind() != VrmlSection::kindList) continue;
      if (section.getName() == name) return section.getList();
      VrmlSectionList* child = section.getList();
      if (child != nullptr && child->markVisited(searchCount)) work.add(child);
    }
  }
  trace("VrmlImport::getSectionByName - section not found");
  return nullptr;
}

// ---------------------------------------------------------------- nodes

void VrmlImport::readTopLevelNode() {
  readViewpoint();
  readTimeSensor();
  readInterpolator("CoordinateInterpolator");
  readInterpolator("PositionInterpolator");
  readInterpolator("OrientationInterpolator");
  readInterpolator("ColorInterpolator");
  readRoute();
  readSwitch();
  readTransform();
  readPointLight();
  readDirectionalLight();
  readSpotLight();
}

void VrmlImport::readChildNode() {
  readTimeSensor();
  readViewpoint();
  readInterpolator("CoordinateInterpolator");
  readInterpolator("PositionInterpolator");
  readInterpolator("OrientationInterpolator");
  readInterpolator("ColorInterpolator");
  readPointLight();
  readSpotLight();
  readDirectionalLight();
  readShape();
  readTransform();
}

void VrmlImport::readTimeSensor() {
  if (currentToken() != "TimeSensor" || !beginNode("TimeSensor", previousToken())) return;
  while (readUntil("}")) {
    readBool("loop");
    readFloat("cycleInterval");
  }
  endNode();
}

void VrmlImport::readViewpoint() {
  if (currentToken() != "Viewpoint" || !beginNode("Viewpoint", previousToken())) return;
  while (readUntil("}")) {
    readVector("position");
    readQuaternion("orientation");
    readFloat("fieldOfView");
    readString("description");
  }
  endNode();
}

void VrmlImport::readSpotLight() {
  if (currentToken() != "SpotLight" || !beginNode("SpotLight", previousToken())) return;
  while (readUntil("}")) {
    readFloat("intensity");
    readVector("color");
    readVector("location");
    readVector("direction");
    readFloat("cutOffAngle");
    readFloat("beamWidth");
    readBool("on");
    readFloat("radius");
    readVector("attenuation");
  }
  endNode();
}

void VrmlImport::readPointLight() {
  if (currentToken() != "PointLight" || !beginNode("PointLight", previousToken())) return;
  while (readUntil("}")) {
    readFloat("intensity");
    readVector("color");
    readVector("location");
    readBool("on");
    readFloat("radius");
    readVector("attenuation");
  }
  endNode();
}

void VrmlImport::readDirectionalLight() {
  if (currentToken() != "DirectionalLight" || !beginNode("DirectionalLight", previousToken())) return;
  while (readUntil("}")) {
    readFloat("intensity");
    readVector("color");
    readVector("direction");
    readBool("on");
  }
  endNode();
}

void VrmlImport::readSwitch() {
  if (currentToken() != "Switch" || !beginNode("Switch", previousToken())) return;
  while (readUntil("}")) {
    readInt("whichChoice");
    readChoice();
    readRoute();
  }
  endNode();
}

void VrmlImport::readTransform() {
  if (currentToken() != "Transform" || !beginNode("Transform", previousToken())) return;
  while (readUntil("}")) {
    readVector("translation");
    readQuaternion("rotation");
    readVector("scale");
    readQuaternion("scaleOrientation");
    readChildren();
    readRoute();
  }
  endNode();
}

void VrmlImport::readShape() {
  if (currentToken() != "Shape" || !beginNode("Shape", "shape")) return;
  while (readUntil("}")) {
    readAppearance();
    readSphere();
    readIndexedFaceSet();
    readUseGeometry();
  }
  endNode();
}

void VrmlImport::readAppearance() {
  if (currentToken() != "Appearance" || !beginNode("Appearance", previousToken())) return;
  while (readUntil("}")) {
    readMaterial();
    readUse("material", "Material");
    readImageTexture();
    readTextureTransform();
  }
  endNode();
}

void VrmlImport::readMaterial() {
  if (currentToken() != "Material" || !beginNode("Material", previousToken())) return;
  while (readUntil("}")) {
    readVector("diffuseColor");
    readFloat("ambientIntensity");
    readVector("specularColor");
    readFloat("shininess");
    readFloat("transparency");
    readVector("emissiveColor");
  }
  endNode();
}

void VrmlImport::readImageTexture() {
  if (currentToken() != "ImageTexture" || !beginNode("ImageTexture", previousToken())) return;
  while (readUntil("}")) readString("url");
  endNode();
}

void VrmlImport::readTextureTransform() {
  if (currentToken() != "TextureTransform" || !beginNode("TextureTransform", previousToken())) return;
  while (readUntil("}")) {
    readFloat("rotation");
    readVector2("scale");
    readVector2("translation");
  }
  endNode();
}

void VrmlImport::readIndexedFaceSet() {
  if (currentToken() != "IndexedFaceSet" || !beginNode("IndexedFaceSet", previousToken())) return;
  while (readUntil("}")) {
    readBool("ccw");
    readBool("solid");
    readBool("colorPerVertex");
    readBool("normalPerVertex");
    readUse("coord", "Coordinate");
    readUse("texCoord", "TextureCoordinate");
    readColor();
    readCoordinate();
    readTextureCoordinate();
    readNormal();
    readArrayCoordIndex();
    readArrayTexCoordIndex();
    readArrayColorIndex();
    readArrayNormalIndex();
  }
  endNode();
}

void VrmlImport::readColor() {
  if (currentToken() != "Color" || !beginNode("Color", previousToken())) return;
  while (readUntil("}")) readArrayColor();
  endNode();
}

void VrmlImport::readCoordinate() {
  if (currentToken() != "Coordinate" || !beginNode("Coordinate", previousToken())) return;
  while (readUntil("}")) readArrayPoint(3);
  endNode();
}

void VrmlImport::readTextureCoordinate() {
  if (currentToken() != "TextureCoordinate" || !beginNode("TextureCoordinate", previousToken())) return;
  while (readUntil("}")) readArrayPoint(2);
  endNode();
}

void VrmlImport::readNormal() {
  if (currentToken() != "Normal" || !beginNode("Normal", previousToken())) return;
  while (readUntil("}")) readArrayVector();
  endNode();
}

// Only "geometry Sphere": a DEF name in between hides the keyword.
void VrmlImport::readSphere() {
  if (currentToken() != "Sphere" || previousToken() != "geometry" || !beginNode("Sphere", "geometry")) return;
  while (readUntil("}")) readFloat("radius");
  endNode();
}

// Interpolators loop on the token after the opening brace, so a "key" right
// after the brace is read too.
void VrmlImport::readInterpolator(const char* keyword) {
  if (currentToken() != keyword || !beginNode(keyword, previousToken())) return;
  int components = std::strcmp(keyword, "OrientationInterpolator") == 0 ? 4 : 3;
  readToken();
  while (!atEnd() && currentToken() != "}") {
    readArrayKey();
    readArrayKeyValue(components);
    readToken();
  }
  endNode();
}

void VrmlImport::readChildren() {
  if (currentToken() != "children" || !beginNode("Children", "children")) return;
  readToken();
  if (currentToken() != "[") {
    readChildNode();
  } else {
    while (readUntil("]")) readChildNode();
  }
  endNode();
}

void VrmlImport::readChoice() {
  if (currentToken() != "choice" || !beginNode("Choice", "choice")) return;
  while (readUntil("]")) readChildNode();
  endNode();
}

// "<after> USE name": a node section sharing the list of the named node.
// A node still being read cannot be shared: its list would hold itself.
void VrmlImport::readUse(const char* after, const char* type) {
  if (currentToken() != "USE" || previousToken() != after) return;
  String referenced = readToken();
  VrmlSectionList* list = getSectionByName(referenced);
  if (list != nullptr && isOpen(list)) {
    trace(String("VrmlImport::readUse - a node cannot use itself or a node around it: ") + referenced);
    list = nullptr;
  }
  VrmlSection& section = currentList->addSection();
  section.setName(referenced);
  section.setType(type);
  section.setList(list);
}

// "geometry USE name" is kept by name and resolved when the scene is linked.
void VrmlImport::readUseGeometry() {
  if (currentToken() != "USE" || previousToken() != "geometry") return;
  String referenced = readToken();
  VrmlSection& section = currentList->addSection();
  section.setName("geometry");
  section.setType("USE");
  section.setString(referenced);
}

void VrmlImport::readRoute() {
  if (currentToken() != "ROUTE") return;
  String from = readToken();
  if (readToken() != "TO") fatalError("VrmlImport::readRoute - buggin (no to in the middle)");
  String to = readToken();
  VrmlSection& section = currentList->addSection();
  section.setName("ROUTE");
  section.setType("ROUTE");
  auto* list = new VrmlSectionList;
  section.setList(list);
  VrmlSection& source = list->addSection();
  source.setName("From");
  source.setType("String");
  source.setString(from);
  VrmlSection& target = list->addSection();
  target.setName("To");
  target.setType("String");
  target.setString(to);
}

// ---------------------------------------------------------------- fields

VrmlSection& VrmlImport::addField(const char* field) {
  VrmlSection& section = currentList->addSection();
  section.setName(field);
  return section;
}

float VrmlImport::readFloatToken() { return readToken().getFloat(); }

void VrmlImport::readBool(const char* field) {
  if (currentToken() != field) return;
  VrmlSection& section = addField(field);
  section.setType("Bool");
  section.setBool(readToken().getBool());
}

void VrmlImport::readFloat(const char* field) {
  if (currentToken() != field) return;
  VrmlSection& section = addField(field);
  section.setType("Float");
  section.setFloat(readFloatToken());
}

void VrmlImport::readInt(const char* field) {
  if (currentToken() != field) return;
  VrmlSection& section = addField(field);
  section.setType("Int");
  section.setInt(readToken().getInt());
}

void VrmlImport::readVector(const char* field) {
  if (currentToken() != field) return;
  float x = readFloatToken();
  float y = readFloatToken();
  float z = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Vector");
  section.setVector(Vector(x, y, z));
}

void VrmlImport::readVector2(const char* field) {
  if (currentToken() != field) return;
  float x = readFloatToken();
  float y = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Vector");
  section.setVector(Vector(x, y, 0.0f));
}

void VrmlImport::readQuaternion(const char* field) {
  if (currentToken() != field) return;
  float x = readFloatToken();
  float y = readFloatToken();
  float z = readFloatToken();
  float angle = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Quaternion");
  section.setQuaternion(Quaternion(x, y, z, angle));
}

void VrmlImport::readString(const char* field) {
  if (currentToken() != field) return;
  VrmlSection& section = addField(field);
  section.setType("String");
  section.setString(readQuotedString());
}

// ---------------------------------------------------------------- arrays

void VrmlImport::readArrayColor() {
  readArray("color", "VrmlImport::readArrayColor - couldn't read array", VrmlSection::kindVector, 3);
}

void VrmlImport::readArrayPoint(int components) {
  readArray("point", "VrmlImport::readArrayPoint - couldn't read array", VrmlSection::kindVector, components);
}

void VrmlImport::readArrayVector() {
  readArray("vector", "VrmlImport::readArrayVector - couldn't read array", VrmlSection::kindVector, 3);
}

void VrmlImport::readArrayCoordIndex() {
  readArray("coordIndex", "VrmlImport::readArrayCoordIndex - couldn't read array", VrmlSection::kindInt, 1);
}

void VrmlImport::readArrayTexCoordIndex() {
  readArray("texCoordIndex", "VrmlImport::readArrayTexCoordIndex - couldn't read array", VrmlSection::kindInt, 1);
}

void VrmlImport::readArrayColorIndex() {
  readArray("colorIndex", "VrmlImport::readArrayColorIndex - couldn't read array", VrmlSection::kindInt, 1);
}

void VrmlImport::readArrayNormalIndex() {
  readArray("normalIndex", "VrmlImport::readArrayNormalIndex - couldn't read array", VrmlSection::kindInt, 1);
}

void VrmlImport::readArrayKey() {
  readArray("key", "VrmlImport::readArrayKey - couldn't read array", VrmlSection::kindFloat, 1);
}

void VrmlImport::readArrayKeyValue(int components) {
  readArray("keyValue", "VrmlImport::readArrayKeyValue - couldn't read array",
            components == 4 ? VrmlSection::kindQuaternion : VrmlSection::kindVector, components);
}

// Commas stand between elements only; the tokens of one element are taken
// as they come, so a comma or bracket inside an element counts as a number.
void VrmlImport::readArray(const char* field, const char* report, int kind, int components) {
  if (currentToken() != field) return;
  if (readToken() != "[") fatalError(report);
  VrmlSection& section = addField(field);
  section.setType("Array");
  auto* array = new VrmlArray;
  section.setArray(array);
  while (readUntil("]")) {
    if (currentToken() == ",") continue;
    readElement(array->addElement(), kind, components);
  }
}

// The element starts with the current token.
void VrmlImport::readElement(VrmlSection& element, int kind, int components) {
  if (kind == VrmlSection::kindInt) {
    element.setInt(currentToken().getInt());
    return;
  }
  float value[4] = {currentToken().getFloat(), 0.0f, 0.0f, 0.0f};
  for (int i = 1; i < components; ++i) value[i] = readFloatToken();
  if (kind == VrmlSection::kindFloat) {
    element.setFloat(value[0]);
  } else if (kind == VrmlSection::kindQuaternion) {
    element.setQuaternion(Quaternion(value[0], value[1], value[2], value[3]));
  } else {
    element.setVector(Vector(value[0], value[1], value[2]));
  }
}
