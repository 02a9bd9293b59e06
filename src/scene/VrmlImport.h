#pragma once
// VrmlImport: reads a VRML 2 text file into a tree of named, typed sections.
//
// It is a keyword scanner, not a general VRML parser: it walks the token
// stream, recognises a fixed set of node keywords in fixed places, reads the
// fields it knows for each and passes over every other token. Every reader
// looks at the current token and does nothing unless it is its keyword, so a
// node's loop simply offers each token to a fixed sequence of readers.
//
// A damaged file still gives the tree read from it, and the user is told
// once, naming the file: a file of zero bytes, a file that ends inside a
// node (cut off), a file with tokens but no node the reader knows. A file of
// nothing but blanks and comments is a valid empty scene.
//
// Parsing a huge file is a long step a stop signal can end: the reader
// looks at the stop request (sysHonourStopSignal) every tokensPerStopLook
// tokens, reads the file in pieces of readPieceBytes with a look before
// each, and the conversion into a scene looks every conversionPassesPerStopLook
// passes of its loops over nodes and elements.
//
// Every message about a place in the file gives its line ("... in <file>
// line <n>", the line alone for a text read from no file), so that two
// faults of one kind read differently. Lines are counted only for node
// sections and messages, from the byte offset, forward from the last place
// counted.
//
// A node the reader does not read can end a Transform's children list: the
// list ends at the first "]" its loop meets, also one inside that node
// ("coordIndex [ ... ]" of an IndexedLineSet). The reader follows the
// brackets the tokens open and close, so it knows when that happens and
// which node the "]" belongs to; where a node after it in the list was left
// unread, the conversion tells it (the first such node and its line, with a
// count of the others).
//
// Limits that keep broken files harmless: a token keeps at most 511
// characters (reported once per parse), node and children lists nest at most
// maxNesting deep (deeper nodes are passed over, reported once), and a USE
// may not name a node that is still being read, so the tree never holds
// itself.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Matrix.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "platform/sys/Signals.h"
#include "scene/VrmlArray.h"
#include "scene/VrmlSection.h"
#include "scene/VrmlSectionList.h"

class MeshContainer;
class Renderer;

// VRML world to engine world: lengths scaled by 0.1, the z axis mirrored.
extern Matrix vrmlToEngineMatrix;

class VrmlImport : public Object {
 public:
  static constexpr int tokenBufferSize = 512;
  static constexpr int maxNesting = 256;
  static constexpr int tokensPerStopLook = 4096;
  static constexpr int readPieceBytes = 8 << 20;
  static constexpr int conversionPassesPerStopLook = 4096;

  explicit VrmlImport(Renderer* renderer);

  // Locates "<name>.wrl" in the VRML directory, reads and parses it.
  void loadVrml(const String& name);

  // The text the tokens come from (not owned, not zero-terminated); the
  // read position goes back to 0.
  void setText(const char* text, int length);
  const String& readToken();
  const String& readQuotedString();
  // Parses the whole text into a new root list.
  void parse();

  // The list of the node nearest the top carrying that name, or null.
  VrmlSectionList* getSectionByName(const String& name);

  // The tree as a new, unlinked scene (the caller takes the reference).
  MeshContainer* createMeshContainer();

  VrmlSectionList* getRoot() const { return root.get(); }
  const String& getFileName() const { return fileName; }
  // The file the last loadVrml read, and whether it held nodes to convert:
  // false for a missing, empty, cut-off or nodeless file, which loadVrml
  // has told already (toldFault), and for a valid file without nodes. The
  // conversion tells a children list that ended early (toldFault too).
  const String& getFilePath() const { return filePath; }
  bool heldNodes() const { return nodesHeld; }
  bool toldFault() const { return faultTold; }
  // " in <file> line <n>" for the messages of the reader and the
  // conversion; " line <n>" for a text that was not read from a file.
  String atLine(int line) const;
  Renderer* getRenderer() const { return renderer; }

  const String& currentToken() const { return tokenString(current); }
  const String& previousToken() const { return tokenString((current + 2) % 3); }

 private:
  // A token is a view into the text: no copy is made while reading. Its
  // String is made only when asked for through the functions above.
  struct Token {
    const char* chars = "";
    int length = 0;
  };
  static bool equals(const Token& token, const char* keyword);
  const String& tokenString(int slot) const;
  bool currentIs(const char* keyword) const { return equals(views[current], keyword); }
  bool previousIs(const char* keyword) const { return equals(views[(current + 2) % 3], keyword); }
  bool currentIsChar(char c) const { return views[current].length == 1 && views[current].chars[0] == c; }

  bool atEnd() const { return position >= textLength; }
  void skipBlanksAndComments();
  // Makes the text the current token, shifting the older two: cut to 511
  // characters (reported once) and at a zero byte; the short form for a
  // token known to need neither.
  void takeToken(const char* start, int length);
  void takeShortToken(const char* start, int length);
  // Reads the next token into the ring; false, and the ring as it was, at
  // the end of the text.
  bool nextToken();
  // Reads a token; false at the end of the text or at `closing`.
  bool readUntilChar(char closing);
  // The line the text at `offset` stands on, from 1; counted on from the
  // last offset asked for when this one is not before it.
  int lineAt(int offset);
  int lineEndsIn(int from, int to) const;
  // Where the characters stand in the text, -1 when not in it.
  int offsetOf(const char* at) const;
  // The message place of the current token.
  String atCurrentToken();
  // Follows the bracket tokens: an opening one is kept with the token
  // before it (a node keyword or a field name). Out of line, so that the
  // tokenizer's path for the other tokens stays as short as without it.
  [[gnu::noinline]] void followBracket(bool opening, bool brace);
  // A children list whose loop ended at a "]" of a node inside it, the
  // list's own "[" opened at bracket depth `listDepth`: noted where a node
  // after it is left unread.
  void noteEarlyListEnd(int listDepth);
  bool nodeFollowsInList(int listDepth);
  // The conversion's line on the lists that ended early.
  void tellEarlyListEnds(MeshContainer& scene);
  // Whether a reader's loop ends after reading a token (`read` false when
  // none was left): at `closing` or at the end of the text, which cuts the
  // reader off unless `closing` was the text's last token.
  bool endsReader(bool read, char closing);
  // The load's one report on a damaged file.
  void reportDamage(const String& path, int fileSize);

  bool beginNode(const char* type, const String& name);
  void endNode();
  bool isOpen(const VrmlSectionList* list) const;

  void readTopLevelNode();
  void readChildNode();

  void readViewpoint();
  void readTimeSensor();
  void readInterpolator(const char* keyword);
  void readSwitch();
  void readTransform();
  void readPointLight();
  void readDirectionalLight();
  void readSpotLight();
  void readShape();
  void readAppearance();
  void readMaterial();
  void readImageTexture();
  void readTextureTransform();
  void readIndexedFaceSet();
  void readColor();
  void readCoordinate();
  void readTextureCoordinate();
  void readNormal();
  void readSphere();
  void readChildren();
  void readChoice();
  void readUse(const char* after, const char* type);
  void readUseGeometry();
  void readRoute();

  VrmlSection& addField(const char* field);
  void readBool(const char* field);
  void readFloat(const char* field);
  void readInt(const char* field);
  void readVector(const char* field);
  void readVector2(const char* field);
  void readQuaternion(const char* field);
  void readString(const char* field);
  float readFloatToken();
  float currentFloat() const;
  int currentInt() const;

  void readArrayColor();
  void readArrayPoint(int components);
  void readArrayVector();
  void readArrayCoordIndex();
  void readArrayTexCoordIndex();
  void readArrayColorIndex();
  void readArrayNormalIndex();
  void readArrayKey();
  void readArrayKeyValue(int components);
  // The common array reader: elements of the given kind, each built from
  // `components` number tokens.
  void readArray(const char* field, const char* report, int kind, int components);
  // One element's value as read, kept until the array's elements are made.
  struct ElementValue {
    float real[4];
    int integer;
  };
  ElementValue readElement(int kind, int components);
  static void setElement(VrmlSection& element, int kind, const ElementValue& value);

  Renderer* renderer;
  String fileName;
  String filePath;
  bool nodesHeld = false;
  bool faultTold = false;
  const char* text = nullptr;
  int textLength = 0;
  int position = 0;
  // The current, previous and before-previous tokens as a ring, and their
  // Strings, made when first asked for.
  Token views[3];
  mutable String tokens[3];
  mutable bool tokenMade[3] = {true, true, true};
  int current = 0;
  StopCheck stopCheck{tokensPerStopLook};
  bool reportedLongToken = false;
  bool reportedDeepNesting = false;
  bool cutOff = false;
  int cutOffLine = 0;  // of the innermost node the text ended in
  // The lines counted so far: up to this offset, this many line ends.
  int countedTo = 0;
  int countedLineEnds = 0;
  // The brackets open at the current token, outermost first: the first
  // bracketDepth entries (the vector keeps its room between parses).
  struct Bracket {
    int openerAt;  // the token before the bracket, -1 when not in this text
    int openerLength;
    bool brace;  // "{", which opens a node's body
  };
  std::vector<Bracket> brackets;
  int bracketDepth = 0;
  // The first children list that ended early and left a node unread: the
  // node its "]" belongs to, quoted, and that node's line; how many lists
  // did.
  struct EarlyListEnd {
    String node;
    int line = 0;
    int count = 0;
  };
  EarlyListEnd earlyListEnd;
  // The node whose "]" began a list's early end, quoted, and its line.
  struct EarlyListCause {
    String node;
    int line = 0;
  };
  // The last list that ended early without leaving a node unread: its
  // cause, and the offset of the token before its "[" (-1: none), by which
  // the list around it knows the "]" that ends it early in turn.
  struct HarmlessListEnd {
    EarlyListCause cause;
    int listOpenerAt = -1;
  };
  HarmlessListEnd harmlessListEnd;
  RefPtr<VrmlSectionList> root;
  VrmlSectionList* currentList = nullptr;
  // The lists being read, outermost first; the last is the current list.
  Array<VrmlSectionList*> openLists;
  uint32_t searchCount = 0;
  std::vector<ElementValue> readValues;  // of the array being read, reused
  // The node section the breadth-first name search finds, by name, kept as
  // sections are read: the shallowest, the first read among equally deep
  // ones. Once a USE shares a list that holds node sections (which the
  // search then also reaches at the depth of the USE), names are searched.
  struct NamedSection {
    VrmlSectionList* list;
    int index;
    int depth;
  };
  std::unordered_map<std::string, NamedSection> namedSections;
  bool searchNames = false;
  // A new empty tree (and no names noted).
  void startTree();
  void keepTokens();
  void noteNodeSection();
  VrmlSectionList* searchSectionByName(const String& name);
};
