#include "scene/VrmlImport.h"

#include <algorithm>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/wFile.h"
#include "platform/sys/LoadPhases.h"

namespace {

// The characters the tokenizer tells apart; every class from delimiterChar
// on is a token of one character, the brackets among them followed.
enum CharClass : unsigned char {
  tokenChar = 0,
  blankChar = 1,
  zeroChar = 2,
  delimiterChar = 3,
  openingChar = 4,
  closingChar = 5
};

struct CharClasses {
  unsigned char of[256];
  constexpr CharClasses() : of{} {
    const char blanks[] = " \t\r\n";
    const char delimiters[] = "(),";
    for (int i = 0; blanks[i] != '\0'; ++i) of[static_cast<unsigned char>(blanks[i])] = blankChar;
    for (int i = 0; delimiters[i] != '\0'; ++i) of[static_cast<unsigned char>(delimiters[i])] = delimiterChar;
    of[static_cast<unsigned char>('{')] = openingChar;
    of[static_cast<unsigned char>('[')] = openingChar;
    of[static_cast<unsigned char>('}')] = closingChar;
    of[static_cast<unsigned char>(']')] = closingChar;
    // A zero byte belongs to its token but ends the token's text.
    of[0] = zeroChar;
  }
};
constexpr CharClasses charClasses;

unsigned char classOf(char c) { return charClasses.of[static_cast<unsigned char>(c)]; }

const String& emptyToken() {
  static const String empty;
  return empty;
}

}  // namespace

VrmlImport::VrmlImport(Renderer* rendererToUse) : renderer(rendererToUse), root(new VrmlSectionList) {}

void VrmlImport::startTree() {
  root = new VrmlSectionList;
  namedSections.clear();
  searchNames = false;
}

void VrmlImport::loadVrml(const String& name) {
  LoadPhases::Scope phase(LoadPhase::vrmlParsed);
  fileName = name;
  nodesHeld = false;
  faultTold = false;
  startTree();
  String path;
  bool found = buildFilePath(path, name, "wrl", "vrml");
  filePath = path;
  wFile file;
  if (found) file.open(path, false);
  if (!file.isOpened()) {
    fatalError(String("VrmlImport::loadVrml - file not found:") + quotedInput(name));
    faultTold = true;
    return;
  }
  int length = file.size(true);
  const int fileSize = length;
  Array<char> buffer;
  if (!buffer.setCountFromFile(length, file)) length = 0;
  // A huge file is read in pieces, each a step a stop signal may end.
  for (int at = 0; at < length; at += readPieceBytes) {
    sysHonourStopSignal();
    file.read(buffer.at(at), std::min(readPieceBytes, length - at));
  }
  file.close();
  setText(buffer.at(0), length);
  parse();
  reportDamage(path, fileSize);
  setText(nullptr, 0);
}

void VrmlImport::reportDamage(const String& path, int fileSize) {
  const char* damage = nullptr;
  String place;
  if (fileSize == 0) {
    damage = "empty file:";
  } else if (cutOff) {
    damage = "file ends inside a node, the rest of the scene is missing:";
    place = String(" line ") + String(cutOffLine);
  } else if (root->getCount() == 0) {
    position = 0;
    skipBlanksAndComments();
    if (!atEnd()) damage = "no node found in file:";
  }
  if (damage != nullptr) consoleWarning(String("VrmlImport::loadVrml - ") + damage + quotedInput(path) + place);
  faultTold = damage != nullptr;
  nodesHeld = !faultTold && root->getCount() > 0;
}

String VrmlImport::atLine(int line) const {
  String place = filePath.length() == 0 ? String() : String(" in ") + quotedInput(filePath);
  return place + " line " + String(line);
}

int VrmlImport::lineAt(int offset) {
  offset = std::max(0, std::min(offset, textLength));
  if (offset >= countedTo) {
    countedLineEnds += lineEndsIn(countedTo, offset);
  } else {
    countedLineEnds -= lineEndsIn(offset, countedTo);
  }
  countedTo = offset;
  return countedLineEnds + 1;
}

// A line ends at "\n", at "\r\n" (counted at its "\n") and at a "\r" alone.
int VrmlImport::lineEndsIn(int from, int to) const {
  const char* end = text + to;
  int ends = static_cast<int>(std::count(text + from, end, '\n'));
  for (const char* r = text + from; (r = static_cast<const char*>(std::memchr(r, '\r', static_cast<size_t>(end - r))));
       ++r) {
    if (r + 1 == text + textLength || r[1] != '\n') ++ends;
  }
  return ends;
}

String VrmlImport::atCurrentToken() { return atLine(lineAt(offsetOf(views[current].chars))); }

int VrmlImport::offsetOf(const char* at) const {
  // A token kept from the text before (the first ones of a parse) is no
  // place in this one.
  const auto address = reinterpret_cast<uintptr_t>(at);
  const auto start = reinterpret_cast<uintptr_t>(text);
  if (text == nullptr || address < start || address > start + static_cast<uintptr_t>(textLength)) return -1;
  return static_cast<int>(address - start);
}

void VrmlImport::setText(const char* newText, int length) {
  text = newText;
  textLength = newText != nullptr && length > 0 ? length : 0;
  position = 0;
  countedTo = 0;
  countedLineEnds = 0;
}

// ---------------------------------------------------------------- tokens

void VrmlImport::skipBlanksAndComments() {
  for (;;) {
    while (position < textLength && classOf(text[position]) == blankChar) ++position;
    if (position >= textLength || text[position] != '#') return;
    while (position < textLength && text[position] != '\r' && text[position] != '\n') ++position;
    if (position < textLength) ++position;
  }
}

bool VrmlImport::equals(const Token& token, const char* keyword) {
  // A token holds no zero byte, so a shorter keyword differs at its end.
  int i = 0;
  for (; i < token.length; ++i) {
    if (token.chars[i] != keyword[i]) return false;
  }
  return keyword[i] == '\0';
}

const String& VrmlImport::tokenString(int slot) const {
  if (!tokenMade[slot]) {
    char buffer[tokenBufferSize];
    std::memcpy(buffer, views[slot].chars, static_cast<size_t>(views[slot].length));
    buffer[views[slot].length] = '\0';
    tokens[slot] = buffer;
    tokenMade[slot] = true;
  }
  return tokens[slot];
}

// Makes the text the current token, shifting the older two. A token keeps
// 511 characters; the rest of a longer token is dropped, and a zero byte
// ends it.
void VrmlImport::takeToken(const char* start, int length) {
  if (length > tokenBufferSize - 1) {
    if (!reportedLongToken) {
      const int offset = static_cast<int>(start - text);
      consoleWarning(String("VrmlImport::readToken - token longer than ") + String(tokenBufferSize - 1) +
                     " characters cut at position " + String(offset) + atLine(lineAt(offset)) + ": " +
                     quotedInput(start, length));
    }
    reportedLongToken = true;
    length = tokenBufferSize - 1;
  }
  if (const void* zero = std::memchr(start, 0, static_cast<size_t>(length))) {
    length = static_cast<int>(static_cast<const char*>(zero) - start);
  }
  takeShortToken(start, length);
}

void VrmlImport::takeShortToken(const char* start, int length) {
  current = current == 2 ? 0 : current + 1;
  views[current].chars = start;
  views[current].length = length;
  tokenMade[current] = false;
}

bool VrmlImport::nextToken() {
  stopCheck.step();
  skipBlanksAndComments();
  if (atEnd()) return false;
  const char* start = text + position;
  const unsigned char charClass = classOf(*start);
  if (charClass >= delimiterChar) {
    ++position;
    takeShortToken(start, 1);
    if (charClass != delimiterChar) followBracket(charClass == openingChar, *start == '{');
    return true;
  }
  int end = position;
  while (end < textLength && classOf(text[end]) == tokenChar) ++end;
  bool hasZero = end < textLength && classOf(text[end]) == zeroChar;
  if (hasZero) {
    while (end < textLength && (classOf(text[end]) == tokenChar || classOf(text[end]) == zeroChar)) ++end;
  }
  position = end;
  int length = static_cast<int>(text + end - start);
  if (hasZero || length > tokenBufferSize - 1) {
    takeToken(start, length);
  } else {
    takeShortToken(start, length);
  }
  return true;
}

const String& VrmlImport::readToken() { return nextToken() ? currentToken() : emptyToken(); }

const String& VrmlImport::readQuotedString() {
  stopCheck.step();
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

// The bracket is the current token; the previous one is the token before it.
void VrmlImport::followBracket(bool opening, bool brace) {
  if (!opening) {
    if (bracketDepth > 0) --bracketDepth;
    return;
  }
  if (bracketDepth == static_cast<int>(brackets.size())) brackets.emplace_back();
  const Token& opener = views[(current + 2) % 3];
  brackets[static_cast<size_t>(bracketDepth++)] = Bracket{offsetOf(opener.chars), opener.length, brace};
}

bool VrmlImport::readUntilChar(char closing) { return !endsReader(nextToken(), closing); }

bool VrmlImport::endsReader(bool read, char closing) {
  if (!atEnd()) return currentIsChar(closing);
  if (!read || !currentIsChar(closing)) cutOff = true;
  return true;
}

// ---------------------------------------------------------------- tree

void VrmlImport::parse() {
  position = 0;
  reportedLongToken = false;
  reportedDeepNesting = false;
  cutOff = false;
  cutOffLine = 0;
  bracketDepth = 0;
  earlyListEnd = EarlyListEnd();
  harmlessListEnd = HarmlessListEnd();
  startTree();
  currentList = root.get();
  openLists.clear();
  openLists.add(currentList);
  for (;;) {
    nextToken();
    if (atEnd()) break;
    readTopLevelNode();
  }
  openLists.clear();
  currentList = nullptr;
  keepTokens();
}

// The last three tokens are made Strings of their own, so they keep their
// values when the text they were read from is gone (the next parse names
// its first node from them as from any earlier token).
void VrmlImport::keepTokens() {
  for (int slot = 0; slot < 3; ++slot) {
    const String& kept = tokenString(slot);
    views[slot].chars = kept.getChars();
    views[slot].length = kept.length();
  }
}

// Appends a node section with a new list and makes that list current; false
// (nothing appended) when the nesting limit is reached.
bool VrmlImport::beginNode(const char* type, const String& name) {
  if (openLists.getCount() > maxNesting) {
    if (!reportedDeepNesting) {
      fatalError(String("VrmlImport::parse - nodes nested deeper than ") + String(maxNesting) + atCurrentToken() +
                 ", the inner ones are passed over");
    }
    reportedDeepNesting = true;
    return false;
  }
  VrmlSection& section = currentList->addSection();
  section.setName(name);
  section.setType(type);
  section.setLine(lineAt(offsetOf(views[current].chars)));
  auto* list = new VrmlSectionList;
  section.setList(list);
  noteNodeSection();
  openLists.add(list);
  currentList = list;
  return true;
}

void VrmlImport::endNode() {
  // Cut off, the readers end from the innermost out: the first node ended is
  // the one the text ends in, the last section of the list around it.
  if (cutOff && cutOffLine == 0) {
    const VrmlSectionList& around = *openLists[openLists.getCount() - 2];
    cutOffLine = around.getSection(around.getCount() - 1).getLine();
  }
  openLists.setCount(openLists.getCount() - 1);
  currentList = openLists[openLists.getCount() - 1];
}

bool VrmlImport::isOpen(const VrmlSectionList* list) const {
  for (int i = 0; i < openLists.getCount(); ++i) {
    if (openLists[i] == list) return true;
  }
  return false;
}

// The section just appended to the current list, if it is the first of its
// name or shallower than the one noted. A USE that found nothing holds no
// list: it names no node (as the search sees it too).
void VrmlImport::noteNodeSection() {
  int index = currentList->getCount() - 1;
  if (currentList->getSection(index).getList() == nullptr) return;
  const String& name = currentList->getSection(index).getName();
  int depth = openLists.getCount() - 1;
  auto noted = namedSections.try_emplace(std::string(name.getChars(), static_cast<size_t>(name.length())),
                                         NamedSection{currentList, index, depth});
  if (!noted.second && depth < noted.first->second.depth) noted.first->second = NamedSection{currentList, index, depth};
}

VrmlSectionList* VrmlImport::getSectionByName(const String& name) {
  if (searchNames) return searchSectionByName(name);
  auto found = namedSections.find(std::string(name.getChars(), static_cast<size_t>(name.length())));
  if (found == namedSections.end()) {
    trace("VrmlImport::getSectionByName - section not found");
    return nullptr;
  }
  return found->second.list->getSection(found->second.index).getList();
}

// Breadth first, so the match nearest the top wins; a list shared by
// several sections is looked through once.
VrmlSectionList* VrmlImport::searchSectionByName(const String& name) {
  if (++searchCount == 0) ++searchCount;
  Array<VrmlSectionList*> work;
  work.add(root.get());
  root->markVisited(searchCount);
  for (int w = 0; w < work.getCount(); ++w) {
    VrmlSectionList* list = work[w];
    for (int i = 0; i < list->getCount(); ++i) {
      const VrmlSection& section = list->getSection(i);
      VrmlSectionList* child = section.getList();
      // A USE that found nothing holds no list: it names no node, so it
      // hides no node of its name defined after it.
      if (section.getKind() != VrmlSection::kindList || child == nullptr) continue;
      if (section.getName() == name) return child;
      if (child->markVisited(searchCount)) work.add(child);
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
  if (!currentIs("TimeSensor") || !beginNode("TimeSensor", previousToken())) return;
  while (readUntilChar('}')) {
    readBool("loop");
    readFloat("cycleInterval");
  }
  endNode();
}

void VrmlImport::readViewpoint() {
  if (!currentIs("Viewpoint") || !beginNode("Viewpoint", previousToken())) return;
  while (readUntilChar('}')) {
    readVector("position");
    readQuaternion("orientation");
    readFloat("fieldOfView");
    readString("description");
  }
  endNode();
}

void VrmlImport::readSpotLight() {
  if (!currentIs("SpotLight") || !beginNode("SpotLight", previousToken())) return;
  while (readUntilChar('}')) {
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
  if (!currentIs("PointLight") || !beginNode("PointLight", previousToken())) return;
  while (readUntilChar('}')) {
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
  if (!currentIs("DirectionalLight") || !beginNode("DirectionalLight", previousToken())) return;
  while (readUntilChar('}')) {
    readFloat("intensity");
    readVector("color");
    readVector("direction");
    readBool("on");
  }
  endNode();
}

void VrmlImport::readSwitch() {
  if (!currentIs("Switch") || !beginNode("Switch", previousToken())) return;
  while (readUntilChar('}')) {
    readInt("whichChoice");
    readChoice();
    readRoute();
  }
  endNode();
}

void VrmlImport::readTransform() {
  if (!currentIs("Transform") || !beginNode("Transform", previousToken())) return;
  while (readUntilChar('}')) {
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
  if (!currentIs("Shape") || !beginNode("Shape", "shape")) return;
  while (readUntilChar('}')) {
    readAppearance();
    readSphere();
    readIndexedFaceSet();
    readUseGeometry();
  }
  endNode();
}

void VrmlImport::readAppearance() {
  if (!currentIs("Appearance") || !beginNode("Appearance", previousToken())) return;
  while (readUntilChar('}')) {
    readMaterial();
    readUse("material", "Material");
    readImageTexture();
    readTextureTransform();
  }
  endNode();
}

void VrmlImport::readMaterial() {
  if (!currentIs("Material") || !beginNode("Material", previousToken())) return;
  while (readUntilChar('}')) {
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
  if (!currentIs("ImageTexture") || !beginNode("ImageTexture", previousToken())) return;
  while (readUntilChar('}')) readString("url");
  endNode();
}

void VrmlImport::readTextureTransform() {
  if (!currentIs("TextureTransform") || !beginNode("TextureTransform", previousToken())) return;
  while (readUntilChar('}')) {
    readFloat("rotation");
    readVector2("scale");
    readVector2("translation");
  }
  endNode();
}

void VrmlImport::readIndexedFaceSet() {
  if (!currentIs("IndexedFaceSet") || !beginNode("IndexedFaceSet", previousToken())) return;
  while (readUntilChar('}')) {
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
  if (!currentIs("Color") || !beginNode("Color", previousToken())) return;
  while (readUntilChar('}')) readArrayColor();
  endNode();
}

void VrmlImport::readCoordinate() {
  if (!currentIs("Coordinate") || !beginNode("Coordinate", previousToken())) return;
  while (readUntilChar('}')) readArrayPoint(3);
  endNode();
}

void VrmlImport::readTextureCoordinate() {
  if (!currentIs("TextureCoordinate") || !beginNode("TextureCoordinate", previousToken())) return;
  while (readUntilChar('}')) readArrayPoint(2);
  endNode();
}

void VrmlImport::readNormal() {
  if (!currentIs("Normal") || !beginNode("Normal", previousToken())) return;
  while (readUntilChar('}')) readArrayVector();
  endNode();
}

// Only "geometry Sphere": a DEF name in between hides the keyword.
void VrmlImport::readSphere() {
  if (!currentIs("Sphere") || !previousIs("geometry") || !beginNode("Sphere", "geometry")) return;
  while (readUntilChar('}')) readFloat("radius");
  endNode();
}

// Interpolators loop on the token after the opening brace, so a "key" right
// after the brace is read too.
void VrmlImport::readInterpolator(const char* keyword) {
  if (!currentIs(keyword) || !beginNode(keyword, previousToken())) return;
  int components = std::strcmp(keyword, "OrientationInterpolator") == 0 ? 4 : 3;
  for (bool read = nextToken(); !endsReader(read, '}'); read = nextToken()) {
    readArrayKey();
    readArrayKeyValue(components);
  }
  endNode();
}

void VrmlImport::readChildren() {
  if (!currentIs("children") || !beginNode("Children", "children")) return;
  const int listDepth = bracketDepth;
  nextToken();
  if (!currentIsChar('[')) {
    readChildNode();
  } else {
    while (readUntilChar(']')) readChildNode();
    // The list's own "[" still open: the "]" was one of a node inside it.
    if (currentIsChar(']') && bracketDepth > listDepth) noteEarlyListEnd(listDepth);
  }
  endNode();
}

// The node the "]" belongs to is the innermost one open inside the list; a
// "]" of a bracket right inside the list belongs to the token before that.
// A list whose rest holds no node loses nothing (a grouping node as the last
// child, the usual export) and is not told; but the "]" and "}" it leaves
// end the list around it early in turn, and where that loses a node, the
// node that began it is told.
void VrmlImport::noteEarlyListEnd(int listDepth) {
  const Bracket& closed = brackets[static_cast<size_t>(bracketDepth)];
  EarlyListCause cause;
  if (harmlessListEnd.listOpenerAt >= 0 && closed.openerAt == harmlessListEnd.listOpenerAt) {
    cause = harmlessListEnd.cause;
  } else {
    int node = bracketDepth;  // the bracket the "]" closed
    for (int i = bracketDepth - 1; i > listDepth; --i) {
      if (brackets[static_cast<size_t>(i)].brace) {
        node = i;
        break;
      }
    }
    const Bracket& opened = brackets[static_cast<size_t>(node)];
    if (opened.openerAt >= 0) {
      cause = {quotedInput(text + opened.openerAt, opened.openerLength), lineAt(opened.openerAt)};
    }
  }
  if (!nodeFollowsInList(listDepth)) {
    harmlessListEnd = {cause, brackets[static_cast<size_t>(listDepth)].openerAt};
    return;
  }
  if (earlyListEnd.count++ > 0) return;
  earlyListEnd.node = cause.node;
  earlyListEnd.line = cause.line;
}

// Looks on from the read position, without reading, up to where the list
// whose "[" stands at bracket depth `listDepth` closes: true at the first
// "{" (a node's body), false at the list's end or the end of the text.
bool VrmlImport::nodeFollowsInList(int listDepth) {
  const int start = position;
  int depth = bracketDepth;
  bool found = false;
  for (;;) {
    stopCheck.step();
    skipBlanksAndComments();
    if (atEnd()) break;
    const char c = text[position];
    const unsigned char charClass = classOf(c);
    ++position;
    if (charClass == openingChar) {
      if (c == '{') {
        found = true;
        break;
      }
      ++depth;
    } else if (charClass == closingChar) {
      if (--depth <= listDepth) break;
    } else if (charClass < delimiterChar) {
      // A word: up to the next blank, delimiter or bracket.
      while (position < textLength && classOf(text[position]) != blankChar && classOf(text[position]) < delimiterChar) {
        ++position;
      }
    }
  }
  position = start;
  return found;
}

void VrmlImport::readChoice() {
  if (!currentIs("choice") || !beginNode("Choice", "choice")) return;
  while (readUntilChar(']')) readChildNode();
  endNode();
}

// "<after> USE name": a node section sharing the list of the named node.
// A node still being read cannot be shared: its list would hold itself.
void VrmlImport::readUse(const char* after, const char* type) {
  if (!currentIs("USE") || !previousIs(after)) return;
  String referenced = readToken();
  VrmlSectionList* list = getSectionByName(referenced);
  if (list != nullptr && isOpen(list)) {
    consoleWarning(String("VrmlImport::readUse - a node cannot use itself or a node around it") + atCurrentToken() +
                   ": " + quotedInput(referenced));
    list = nullptr;
  }
  VrmlSection& section = currentList->addSection();
  section.setName(referenced);
  section.setType(type);
  section.setList(list);
  noteNodeSection();
  for (int i = 0; list != nullptr && i < list->getCount() && !searchNames; ++i) {
    searchNames = list->getSection(i).getKind() == VrmlSection::kindList;
  }
}

// "geometry USE name" is kept by name and resolved when the scene is linked.
void VrmlImport::readUseGeometry() {
  if (!currentIs("USE") || !previousIs("geometry")) return;
  String referenced = readToken();
  VrmlSection& section = currentList->addSection();
  section.setName("geometry");
  section.setType("USE");
  section.setString(referenced);
}

void VrmlImport::readRoute() {
  if (!currentIs("ROUTE")) return;
  String from = readToken();
  if (!nextToken() || !currentIs("TO")) {
    fatalError(String("VrmlImport::readRoute - buggin (no to in the middle)") + atCurrentToken());
  }
  String to = readToken();
  VrmlSection& section = currentList->addSection();
  section.setName("ROUTE");
  section.setType("ROUTE");
  auto* list = new VrmlSectionList;
  section.setList(list);
  noteNodeSection();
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

// At the end of the text: the value of an empty token.
float VrmlImport::readFloatToken() { return nextToken() ? currentFloat() : 0.0f; }
float VrmlImport::currentFloat() const { return String::parseFloat(views[current].chars, views[current].length); }
int VrmlImport::currentInt() const { return String::parseInt(views[current].chars, views[current].length); }

void VrmlImport::readBool(const char* field) {
  if (!currentIs(field)) return;
  VrmlSection& section = addField(field);
  section.setType("Bool");
  section.setBool(readToken().getBool());
}

void VrmlImport::readFloat(const char* field) {
  if (!currentIs(field)) return;
  VrmlSection& section = addField(field);
  section.setType("Float");
  section.setFloat(readFloatToken());
}

void VrmlImport::readInt(const char* field) {
  if (!currentIs(field)) return;
  VrmlSection& section = addField(field);
  section.setType("Int");
  section.setInt(nextToken() ? currentInt() : 0);
}

void VrmlImport::readVector(const char* field) {
  if (!currentIs(field)) return;
  float x = readFloatToken();
  float y = readFloatToken();
  float z = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Vector");
  section.setVector(Vector(x, y, z));
}

void VrmlImport::readVector2(const char* field) {
  if (!currentIs(field)) return;
  float x = readFloatToken();
  float y = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Vector");
  section.setVector(Vector(x, y, 0.0f));
}

void VrmlImport::readQuaternion(const char* field) {
  if (!currentIs(field)) return;
  float x = readFloatToken();
  float y = readFloatToken();
  float z = readFloatToken();
  float angle = readFloatToken();
  VrmlSection& section = addField(field);
  section.setType("Quaternion");
  section.setQuaternion(Quaternion(x, y, z, angle));
}

// A String field's value is the quoted text right after its name, or the
// first one of a list ("url [ "wall.jpg" "wall.png" ]"). A name followed by
// anything else ("url IS wallUrl", "url [ ]") has no value here: the next
// quote in the file belongs to some other node (a shader's source text).
void VrmlImport::readString(const char* field) {
  if (!currentIs(field)) return;
  skipBlanksAndComments();
  if (position < textLength && text[position] == '[') {
    nextToken();
    skipBlanksAndComments();
  }
  if (position >= textLength || text[position] != '"') return;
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
  if (!currentIs(field)) return;
  if (!nextToken() || !currentIsChar('[')) fatalError(String(report) + atCurrentToken());
  VrmlSection& section = addField(field);
  section.setType("Array");
  auto* array = new VrmlArray;
  section.setArray(array);
  // The values first, then the elements in one block of the array's size.
  readValues.clear();
  while (readUntilChar(']')) {
    if (currentIsChar(',')) continue;
    readValues.push_back(readElement(kind, components));
  }
  VrmlSection* element = array->addElements(static_cast<int>(readValues.size()));
  for (const ElementValue& value : readValues) setElement(*element++, kind, value);
}

// The element starts with the current token.
VrmlImport::ElementValue VrmlImport::readElement(int kind, int components) {
  ElementValue value{};
  if (kind == VrmlSection::kindInt) {
    value.integer = currentInt();
    return value;
  }
  value.real[0] = currentFloat();
  for (int i = 1; i < components; ++i) value.real[i] = readFloatToken();
  return value;
}

void VrmlImport::setElement(VrmlSection& element, int kind, const ElementValue& value) {
  const float* v = value.real;
  if (kind == VrmlSection::kindInt) {
    element.setInt(value.integer);
  } else if (kind == VrmlSection::kindFloat) {
    element.setFloat(v[0]);
  } else if (kind == VrmlSection::kindQuaternion) {
    element.setQuaternion(Quaternion(v[0], v[1], v[2], v[3]));
  } else {
    element.setVector(Vector(v[0], v[1], v[2]));
  }
}
