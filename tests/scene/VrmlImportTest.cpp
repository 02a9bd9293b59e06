// The VRML reader: tokens, nodes and fields, USE, nesting, files cut at every
// byte or broken, and loading a file.
#include "scene/VrmlImport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "platform/sys/Quit.h"
#include "scene/VrmlTestDump.h"
#include "support/DebugCapture.h"
#include "support/DefaultData.h"
#include "support/GarbageBytes.h"
#include "support/StopLooks.h"
#include "support/TempDir.h"

namespace {

class VrmlReader : public ::testing::Test {
 protected:
  // Some tests, such as those for a missing file or too deep nesting, leave a quit request behind.
  // Taking it here keeps it from reaching the next test, whose parsing would see it.
  ~VrmlReader() override { sysTakeQuitRequest(); }

  // The source is copied into a member first because setText() takes a bare pointer and a length,
  // and callers pass temporaries. The tree returned belongs to the importer, so what is needed
  // from it should be read before the next parse.
  const VrmlSectionList& parse(const std::string& source) {
    text = source;
    importer.setText(text.data(), static_cast<int>(text.size()));
    importer.parse();
    return *importer.getRoot();
  }
  std::string dump(const std::string& source) { return dumpList(parse(source)); }

  std::vector<std::string> tokens(const std::string& source) {
    text = source;
    importer.setText(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> out;
    for (;;) {
      // An empty token marks the end of the text and stops the loop. The reference is to the
      // importer's own token, so its characters are copied out before the next call.
      const String& token = importer.readToken();
      if (token.length() == 0) return out;
      out.emplace_back(token.getChars());
    }
  }

  bool logged(const std::string& line) const { return debug.contains(line); }
  // A line that starts so on either channel: the reader's traces and fatal
  // errors on the debug channel, its warnings for the user on the console.
  bool loggedStart(const std::string& start) const {
    // Both channels are searched, so a test need not know on which one a message comes out. A line
    // shorter than the wanted start compares as different and does no harm.
    for (const auto* lines : {&debug.lines(), &debug.consoleLines()}) {
      for (const std::string& line : *lines) {
        if (line.compare(0, start.size(), start) == 0) return true;
      }
    }
    return false;
  }

  // Made before the importer and destroyed after it, so that messages from the importer's last
  // moments are still caught.
  DebugCapture debug;
  std::string text;
  // Reading builds a tree of sections and needs no renderer, so none is given. It is declared
  // after the text it reads from and so is destroyed first.
  VrmlImport importer{nullptr};
};

// A Shape inside a Transform's children, where the shape nodes are read.
std::string inShape(const std::string& body) { return "DEF T Transform { children [ Shape { " + body + " } ] }"; }
// The tree that inShape() of the same body must give. A dump writes a node as name:Type{...}, a
// plain field as name:Type=value and an array as name:Array[...], with neighbours parted by one
// blank.
std::string shapeDump(const std::string& body) { return "T:Transform{children:Children{shape:Shape{" + body + "}}}"; }

// Lookups along a tree: each gives null where the section or list is missing.
const VrmlSection* findSection(const VrmlSectionList* list, const char* name) {
  // A null list skips the loop and gives null, so lookups can be chained without checks between
  // them. The first match among the direct members wins; unlike getSectionByName(), this does not
  // go deeper.
  for (int i = 0; list != nullptr && i < list->getCount(); ++i) {
    if (list->getSection(i).getName() == name) return &list->getSection(i);
  }
  return nullptr;
}
const VrmlSectionList* listOf(const VrmlSection* section) { return section ? section->getList() : nullptr; }
// The list of the section at each index in turn.
const VrmlSectionList* listAt(const VrmlSectionList* list, std::initializer_list<int> path) {
  // In the path {1, 0, 0, 1} the steps are the second node of the file, its children, the first
  // Shape and that Shape's second section. An index past the end gives null, and an empty path
  // gives the list itself.
  for (int i : path) {
    if (list == nullptr || i >= list->getCount()) return nullptr;
    list = list->getSection(i).getList();
  }
  return list;
}

struct TokenCase {
  const char* text;
  std::vector<std::string> expected;
};

TEST_F(VrmlReader, SplitsTokensAtBlanksDelimitersAndComments) {
  // Commas, brackets, braces and parentheses are tokens of their own. "#" begins a comment only
  // where a token would start, so "color#1" stays whole. Quotes mean nothing at this level: "two
  // words" falls into two tokens, and joining a quoted text is left to the field that reads it.
  const TokenCase cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"Transform{children[Shape]}", {"Transform", "{", "children", "[", "Shape", "]", "}"}},
      {"a,b (c)", {"a", ",", "b", "(", "c", ")"}},
      {"# header\r\nDEF a\tPointLight", {"DEF", "a", "PointLight"}},
      {"# one\n# two\n\nx", {"x"}},
      {"x # trailing comment without line end", {"x"}},
      {"#only a comment", {}},
      {"color#1 next", {"color#1", "next"}},
      {"Clock.fraction_changed TO Mover.set_fraction", {"Clock.fraction_changed", "TO", "Mover.set_fraction"}},
      {"\"two words\"", {"\"two", "words\""}},
      {"1.5e-3,-2", {"1.5e-3", ",", "-2"}},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST_F(VrmlReader, TokensEndWithTheGivenTextNotWithTheBuffer) {
  // The reader sees only `length` characters; what follows in memory is not
  // read, and a zero byte ends its token's text but not the token.
  const struct {
    // A std::string with its length given, because some rows hold zero bytes at which a plain
    // literal would end. In "ab\0cd ef" the first token runs on to the blank, but its text stops
    // at the zero, which leaves "ab" and then "ef".
    std::string buffer;
    int length;
    std::vector<std::string> expected;
  } cases[] = {
      {"abc def", 5, {"abc", "d"}},
      {"point [ 1 2 3 ]99", 15, {"point", "[", "1", "2", "3", "]"}},
      {"12345", 3, {"123"}},
      {"x{", 1, {"x"}},
      {std::string("ab\0cd ef", 8), 8, {"ab", "ef"}},
      {std::string("\0\0 z", 4), 4, {}},  // an empty token, which ends this list
      {"\"quoted", 7, {"\"quoted"}},
  };
  for (const auto& c : cases) {
    text = c.buffer;
    // The length comes from the row and not from the string, which is why tokens() cannot be used
    // here: it hands over the whole buffer.
    importer.setText(text.data(), c.length);
    std::vector<std::string> out;
    for (;;) {
      const String& token = importer.readToken();
      if (token.length() == 0) break;
      out.emplace_back(token.getChars());
    }
    EXPECT_EQ(out, c.expected) << c.buffer;
  }
}

TEST_F(VrmlReader, NumbersAtTheEndOfTheTextAndVeryLongNumbers) {
  // A number that ends the text ends the array with it: the reader stops at
  // the end of the text, and reads nothing past it.
  std::string cut = inShape("geometry IndexedFaceSet { coordIndex [ 4, 5, 6");
  // Takes off the closing text that inShape() added, so that the source ends right after the digit
  // 6. That number touches the end of the text and is dropped, which leaves 4 and 5.
  std::string tree = dump(cut.substr(0, cut.size() - std::string(" } ] }").size()));
  EXPECT_EQ(tree, shapeDump("geometry:IndexedFaceSet{coordIndex:Array[4 5]}"));
  // A number of 600 digits keeps its first 511 as a token does.
  std::string digits = "0." + std::string(598, '7');
  std::string kept = digits.substr(0, 511);
  const VrmlSectionList& root = parse("DEF T Transform { translation " + digits + " 1 2 }");
  const VrmlSection* t = findSection(listAt(&root, {0}), "translation");
  ASSERT_NE(t, nullptr);
  const Vector* translation = t->getVector();
  ASSERT_NE(translation, nullptr);
  // Exact equality is right here: both sides turn the same 511 characters into a float. The next
  // check shows that the cut-off digits were not taken for the second component.
  EXPECT_EQ(translation->x, String(kept.c_str()).getFloat());
  EXPECT_EQ(translation->y, 1.0f);
}

TEST_F(VrmlReader, KeepsTheLastThreeTokens) {
  tokens("DEF lamp PointLight");
  // The helper has already run into the end of the text once. That empty result is not stored, so
  // the last real token is still the current one.
  EXPECT_STREQ(importer.currentToken().getChars(), "PointLight");
  EXPECT_STREQ(importer.previousToken().getChars(), "lamp");
  // The end of the text leaves the tokens as they were.
  EXPECT_EQ(importer.readToken().length(), 0);
  EXPECT_STREQ(importer.currentToken().getChars(), "PointLight");
}

TEST_F(VrmlReader, CutsTokensLongerThanTheBufferAndSaysSo) {
  std::string longName(2000, 'a');
  // The second name differs from the first only in its last character, far behind the cut, so both
  // nodes end up with the same name of 511 letters. The text holds two tokens that are too long
  // but just one report is wanted.
  EXPECT_EQ(dump("DEF " + longName + " PointLight { on TRUE } DEF " + longName + "b SpotLight { }"),
            std::string(511, 'a') + ":PointLight{on:Bool=1} " + std::string(511, 'a') + ":SpotLight{}");
  int reports = 0;
  for (const std::string& line : debug.consoleLines()) {
    // The comparison gives 0 or 1, so the sum is the number of lines that mention the limit.
    reports += line.find("token longer than 511") != std::string::npos;
  }
  EXPECT_EQ(reports, 1);
  // The report quotes the token's start and says how long it was.
  EXPECT_TRUE(debug.consoleContains("VrmlImport::readToken - token longer than 511 characters cut at position 4 "
                                    "line 1: " +
                                    std::string(256, 'a') + "... (2000 characters)"));
}

struct TreeCase {
  const char* what;
  std::string text;
  std::string expected;
};

// Each row compares the whole tree as text, so a section too many fails as surely as one too few.
// The reader keeps indices as they are written, even 99999 or -7; judging them is the conversion's
// work.
TEST_F(VrmlReader, ReadsNodesAndFieldsIntoNamedTypedSections) {
  // Commas part the elements of an array, but inside an element they count as a component of zero:
  // "translation 1, 2, 3" gives 1, 0, 2. In the colour row, 1 and a comma and 0 make the first
  // element; the next one takes 0, the closing bracket and 7, and the array ends at the second
  // bracket.
  const TreeCase cases[] = {
      {"empty file", "", ""},
      {"DEF names the node", "DEF lamp PointLight { on TRUE }", "lamp:PointLight{on:Bool=1}"},
      {"without DEF the token before the keyword names it",
       "Group { children [ PointLight { on FALSE intensity 0.5 } ] }", "[:PointLight{on:Bool=0 intensity:Float=0.5}"},
      {"viewpoint fields", "DEF cam Viewpoint { position 0 1.5 10 orientation 0 1 0 3.14 fieldOfView 0.8 description \"Front view\" }",
       "cam:Viewpoint{position:Vector=(0,1.5,10) orientation:Quaternion=(0,1,0,3.14) fieldOfView:Float=0.8 "
       "description:String=\"Front view\"}"},
      {"lights", "DEF s SpotLight { intensity 0.7 color 1 0.5 0 location 1 2 3 direction 0 -1 0 cutOffAngle 0.5 "
       "beamWidth 0.4 on TRUE radius 50 attenuation 1 0 0 } DEF d DirectionalLight { direction 1 0 0 on 1 }",
       "s:SpotLight{intensity:Float=0.7 color:Vector=(1,0.5,0) location:Vector=(1,2,3) direction:Vector=(0,-1,0) "
       "cutOffAngle:Float=0.5 beamWidth:Float=0.4 on:Bool=1 radius:Float=50 attenuation:Vector=(1,0,0)} "
       "d:DirectionalLight{direction:Vector=(1,0,0) on:Bool=1}"},
      {"time sensor", "DEF Clock TimeSensor { cycleInterval 4 loop TRUE }",
       "Clock:TimeSensor{cycleInterval:Float=4 loop:Bool=1}"},
      {"transform fields", "DEF T Transform { translation 10 20 30 rotation 0 1 0 1.5708 scale 2 2 2 scaleOrientation 1 0 0 0 }",
       "T:Transform{translation:Vector=(10,20,30) rotation:Quaternion=(0,1,0,1.5708) scale:Vector=(2,2,2) "
       "scaleOrientation:Quaternion=(1,0,0,0)}"},
      {"a comma inside a value counts as a component", "DEF T Transform { translation 1, 2, 3 }",
       "T:Transform{translation:Vector=(1,0,2)}"},
      {"children without brackets", "DEF T Transform { children Shape { geometry Sphere { radius 2 } } }",
       "T:Transform{children:Children{shape:Shape{geometry:Sphere{radius:Float=2}}}}"},
      {"a grouping node inside children ends the list at its bracket",
       "DEF T Transform { children [ Group { children [ DEF Inner Transform { } ] } DEF After Transform { } ] }",
       "T:Transform{children:Children{Inner:Transform{}}} After:Transform{}"},
      {"a grouping node at the top level is scanned through",
       "Group { children [ DEF A Transform { } DEF B PointLight { } ] }", "A:Transform{} B:PointLight{}"},
      {"a Shape at the top level is not read", "Shape { geometry Sphere { radius 1 } }", ""},
      {"Sphere after geometry", inShape("geometry Sphere { radius 3 }"), shapeDump("geometry:Sphere{radius:Float=3}")},
      {"a DEF name hides the Sphere and its brace ends the Shape", inShape("geometry DEF Ball Sphere { radius 1 }"),
       shapeDump("")},
      {"appearance", inShape("appearance Appearance { material DEF M Material { diffuseColor 1 0 0 ambientIntensity 0.3 "
                             "specularColor 1 1 1 shininess 0.2 transparency 0.5 emissiveColor 0 0 1 } "
                             "texture ImageTexture { url [ \"tex/wall.jpg\" ] } "
                             "textureTransform TextureTransform { rotation 0.5 scale 2 3 translation 0.1 0.2 } }"),
       shapeDump("appearance:Appearance{M:Material{diffuseColor:Vector=(1,0,0) ambientIntensity:Float=0.3 "
                 "specularColor:Vector=(1,1,1) shininess:Float=0.2 transparency:Float=0.5 emissiveColor:Vector=(0,0,1)} "
                 "texture:ImageTexture{url:String=\"tex/wall.jpg\"} "
                 "textureTransform:TextureTransform{rotation:Float=0.5 scale:Vector=(2,3,0) translation:Vector=(0.1,0.2,0)}}")},
      {"a url without a quoted text of its own takes none from a later node",
       inShape("appearance Appearance { texture ImageTexture { url [ ] } texture ImageTexture { url IS wall } "
               "shaders ComposedShader { parts ShaderPart { url \"data:text/plain,c.x /= 5.0;\" } } }"),
       shapeDump("appearance:Appearance{texture:ImageTexture{} texture:ImageTexture{}}")},
      {"face set", inShape("geometry DEF Box IndexedFaceSet { ccw FALSE solid TRUE "
                           "coord DEF Pts Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                           "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } normal Normal { vector [ 0 0 1 ] } "
                           "color Color { color [ 1 0 0, 0 1 0 ] } colorPerVertex FALSE normalPerVertex TRUE "
                           "coordIndex [ 0 1 2 -1 2 3 0 -1 ] texCoordIndex [ 0 1 2 -1 ] normalIndex [ 0 ] colorIndex [ 1 ] }"),
       shapeDump("Box:IndexedFaceSet{ccw:Bool=0 solid:Bool=1 Pts:Coordinate{point:Array[(0,0,0) (1,0,0) (1,1,0)]} "
                 "texCoord:TextureCoordinate{point:Array[(0,0,0) (1,0,0) (1,1,0)]} normal:Normal{vector:Array[(0,0,1)]} "
                 "color:Color{color:Array[(1,0,0) (0,1,0)]} colorPerVertex:Bool=0 normalPerVertex:Bool=1 "
                 "coordIndex:Array[0 1 2 -1 2 3 0 -1] texCoordIndex:Array[0 1 2 -1] normalIndex:Array[0] colorIndex:Array[1]}")},
      {"commas after each element and none at all", inShape("geometry IndexedFaceSet { coordIndex [0,1,2,-1,] "
                                                            "coord Coordinate { point [1 2 3 4 5 6] } }"),
       shapeDump("geometry:IndexedFaceSet{coordIndex:Array[0 1 2 -1] coord:Coordinate{point:Array[(1,2,3) (4,5,6)]}}")},
      {"indices are kept as written", inShape("geometry IndexedFaceSet { coordIndex [ 0 1 99999 -1 -7 ] }"),
       shapeDump("geometry:IndexedFaceSet{coordIndex:Array[0 1 99999 -1 -7]}")},
      {"a comma inside an element shifts the elements past the bracket",
       inShape("geometry IndexedFaceSet { color Color { color [ 1, 0, 0 ] 7 ] } }"),
       shapeDump("geometry:IndexedFaceSet{color:Color{color:Array[(1,0,0) (0,0,7)]}}")},
      {"interpolators", "DEF P PositionInterpolator { key [ 0, 0.5, 1 ] keyValue [ 0 0 0, 1 2 3, 4 5 6 ] } "
                        "DEF R OrientationInterpolator {key [0 1] keyValue [0 1 0 0, 0 1 0 3.14]} "
                        "DEF C ColorInterpolator { key [ 0 ] keyValue [ 1 0 0 ] } "
                        "DEF K CoordinateInterpolator { key [ 0 ] keyValue [ 1 2 3 ] }",
       "P:PositionInterpolator{key:Array[0 0.5 1] keyValue:Array[(0,0,0) (1,2,3) (4,5,6)]} "
       "R:OrientationInterpolator{key:Array[0 1] keyValue:Array[(0,1,0,0) (0,1,0,3.14)]} "
       "C:ColorInterpolator{key:Array[0] keyValue:Array[(1,0,0)]} K:CoordinateInterpolator{key:Array[0] keyValue:Array[(1,2,3)]}"},
      {"routes at the top level and in a Transform",
       "ROUTE Clock.fraction_changed TO Mover.set_fraction DEF T Transform { ROUTE a.b TO c.d }",
       "ROUTE:ROUTE{From:String=\"Clock.fraction_changed\" To:String=\"Mover.set_fraction\"} "
       "T:Transform{ROUTE:ROUTE{From:String=\"a.b\" To:String=\"c.d\"}}"},
      {"a ROUTE inside children is passed over", "DEF T Transform { children [ ROUTE a.b TO c.d ] }",
       "T:Transform{children:Children{}}"},
      {"switch", "DEF S Switch { whichChoice 0 choice [ DEF A Transform { } Shape { } ] ROUTE a.b TO c.d }",
       "S:Switch{whichChoice:Int=0 choice:Choice{A:Transform{} shape:Shape{}} ROUTE:ROUTE{From:String=\"a.b\" To:String=\"c.d\"}}"},
      {"a Switch inside children is not read", "DEF T Transform { children [ DEF S Switch { whichChoice 1 } ] }",
       "T:Transform{children:Children{}}"},
      {"keywords are case-sensitive", "DEF t transform { } DEF p pointlight { }", ""},
      {"geometry USE is kept by name", inShape("geometry USE Box"), shapeDump("geometry:USE=\"Box\"")},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(dump(c.text), c.expected) << c.what;
}

TEST_F(VrmlReader, UseSharesTheListOfAnEarlierNode) {
  const VrmlSectionList& root =
      parse("DEF A Transform { children [ Shape { appearance Appearance { material DEF Red Material { diffuseColor 1 0 0 } }"
            " geometry IndexedFaceSet { coord DEF Pts Coordinate { point [ 1 2 3 ] } } } ] }\n"
            "DEF B Transform { children [ Shape { appearance Appearance { material USE Red }"
            " geometry IndexedFaceSet { coord USE Pts texCoord USE Pts } } ] }");
  // The search finds the node that DEF named, and its list is what the uses below must point at.
  VrmlSectionList* points = importer.getSectionByName("Pts");
  ASSERT_NE(points, nullptr);
  // The same list shows up under two types, because a used node takes the type of the field it
  // stands in: Coordinate after coord, TextureCoordinate after texCoord.
  EXPECT_EQ(dumpSection(root.getSection(1)),
            "B:Transform{children:Children{shape:Shape{appearance:Appearance{Red:Material{diffuseColor:Vector=(1,0,0)}} "
            "geometry:IndexedFaceSet{Pts:Coordinate{point:Array[(1,2,3)]} Pts:TextureCoordinate{point:Array[(1,2,3)]}}}}}");
  const VrmlSectionList* faceSet = listAt(&root, {1, 0, 0, 1});
  ASSERT_NE(faceSet, nullptr);
  ASSERT_EQ(faceSet->getCount(), 2);
  EXPECT_EQ(faceSet->getSection(0).getList(), points);
  EXPECT_EQ(faceSet->getSection(1).getList(), points);
  // One reference from the definition and one from each of the two uses. The raw pointer held by
  // this test adds none, so a used list lives as long as some section holds it.
  EXPECT_EQ(points->getRefCount(), 3);
  EXPECT_FALSE(loggedStart("VrmlImport::getSectionByName"));
}

TEST_F(VrmlReader, UseOfAnUnknownOrOpenNodeHoldsNoList) {
  // The section is still made and keeps the name that was asked for, but its list is null. Code
  // that walks the tree has to expect that.
  EXPECT_EQ(dump(inShape("geometry IndexedFaceSet { coord USE Nowhere }")),
            shapeDump("geometry:IndexedFaceSet{Nowhere:Coordinate{null}}"));
  EXPECT_TRUE(logged("VrmlImport::getSectionByName - section not found"));

  // The list would hold itself; refused, so the tree stays a tree.
  EXPECT_EQ(dump("DEF Self Transform { children [ Shape { geometry IndexedFaceSet { coord USE Self } } ] }"),
            "Self:Transform{children:Children{shape:Shape{geometry:IndexedFaceSet{Self:Coordinate{null}}}}}");
  // A list that held itself would never reach a reference count of zero, and a walk down the tree
  // would not end.
  EXPECT_TRUE(loggedStart("VrmlImport::readUse - a node cannot use itself"));
}

// A USE that found nothing names no node: a node of that name read after
// it is found, by the search and by a later USE.
TEST_F(VrmlReader, AUseThatFoundNothingHidesNoLaterNodeOfItsName) {
  // T uses P before it is defined and stays without a list; the definition that comes later does
  // not fill it in. V comes after the definition and shares it.
  const VrmlSectionList& root =
      parse("DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord USE P } } ] }\n"
            "DEF U Transform { children [ Shape { geometry IndexedFaceSet { coord DEF P Coordinate { point [ 1 2 3 ] } } } ] }\n"
            "DEF V Transform { children [ Shape { geometry IndexedFaceSet { coord USE P } } ] }");
  // The section left by the failed USE comes earlier in the file and has the same name, so the
  // search must pass over it to reach the real node.
  VrmlSectionList* points = importer.getSectionByName("P");
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(dumpList(*points), "point:Array[(1,2,3)]");
  const VrmlSectionList* laterFaceSet = listAt(&root, {2, 0, 0, 0});
  ASSERT_NE(laterFaceSet, nullptr);
  EXPECT_EQ(laterFaceSet->getSection(0).getList(), points) << "the later USE shares the node";

  // As fuzzing found it: the node right after the USE, the text cut short.
  parse("Transform{children Shape IndexedFaceSet{coord USE s Coordinate}");
  // Without DEF a node is named from the token before its keyword, here the "s" of the USE. So the
  // name belongs to the Coordinate node as well, and that one must be found.
  EXPECT_NE(importer.getSectionByName("s"), nullptr);
}

TEST_F(VrmlReader, FindsTheNodeNearestTheTopFirstInFileOrder) {
  // The X inside T comes first in the file but lies deeper, so it loses to the two at the top. Of
  // those the earlier one wins, which is the one with the translation.
  parse("DEF T Transform { children [ DEF X Transform { scale 1 1 1 } ] }\n"
        "DEF X Transform { translation 1 2 3 }\n"
        "DEF X Transform { rotation 0 1 0 1 }");
  VrmlSectionList* found = importer.getSectionByName("X");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(dumpList(*found), "translation:Vector=(1,2,3)");
  EXPECT_EQ(importer.getSectionByName("none"), nullptr);

  // A node used as a coordinate node shares its whole list: the nodes in it
  // are then found at the depth of the use, before another Y as deep.
  parse("Transform { children [ Transform { children [ Transform { children [\n"
        "  DEF Z Transform { children [ DEF Y Transform { translation 1 0 0 } ] } ] } ] } ] }\n"
        "Transform { children [ Shape { geometry IndexedFaceSet { coord USE Z } } ] }\n"
        "Transform { children [ Transform { children [ Transform { children [\n"
        "  DEF Y Transform { translation 2 0 0 } ] } ] } ] }");
  // Where it is defined, the first Y lies eight levels down, but through the USE of Z it is
  // reached at the sixth, the same depth as the Y of the last tree. The use comes earlier in the
  // file, so the first Y wins.
  found = importer.getSectionByName("Y");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(dumpList(*found), "translation:Vector=(1,0,0)");
}

// How exporters write files: a header, comments, unknown nodes, commas,
// DEF and USE, tabs and mixed line ends.
std::string exporterFile() {
  std::string lines[] = {
      "#VRML V2.0 utf8",
      "# Produced by a modelling tool, version 3",
      "WorldInfo { title \"Test scene\" info [ \"line one\", \"line two\" ] }",
      "NavigationInfo { type [ \"EXAMINE\", \"ANY\" ] headlight FALSE }",
      "DEF Camera01 Viewpoint {",
      "\tposition 0 10 40",
      "\torientation 1 0 0 -0.2",
      "\tfieldOfView 0.7854",
      "\tdescription \"Camera01\"",
      "}",
      "DEF Omni01 PointLight { intensity 0.8 color 1 1 0.9 location 10 20 -5 radius 100 on TRUE }",
      "DEF Box01 Transform {",
      "  translation -5 0 2.5",
      "  rotation 0 0 1 -1.571",
      "  children [",
      "    Shape {",
      "      appearance Appearance {",
      "        material DEF Mat01 Material {",
      "          diffuseColor 0.6 0.2 0.1",
      "          specularColor 0.9 0.9 0.9",
      "          shininess 0.25",
      "        }",
      "        texture ImageTexture { url \"maps/brick.jpg\" }",
      "      }",
      "      geometry DEF Box01-FACES IndexedFaceSet {",
      "        ccw TRUE solid TRUE",
      "        coord DEF Box01-COORD Coordinate { point [",
      "          -1 -1 1, 1 -1 1, 1 1 1, -1 1 1,",
      "          -1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1] }",
      "        texCoord DEF Box01-TEXCOORD TextureCoordinate { point [",
      "          0 0, 1 0, 1 1, 0 1] }",
      "        coordIndex [",
      "          0, 1, 2, -1, 2, 3, 0, -1,",
      "          4, 5, 6, -1, 6, 7, 4, -1]",
      "        texCoordIndex [ 0, 1, 2, -1, 2, 3, 0, -1, 0, 1, 2, -1, 2, 3, 0, -1 ]",
      "      }",
      "    }",
      "    DEF Box02 Transform {",
      "      translation 0 3 0",
      "      children Shape {",
      "        appearance Appearance { material USE Mat01 }",
      "        geometry IndexedFaceSet { coord USE Box01-COORD coordIndex [ 0 1 2 -1 ] }",
      "      }",
      "    }",
      "  ]",
      "}",
      "DEF Box01-TIMER TimeSensor { loop TRUE cycleInterval 3.333 }",
      "DEF Box01-POS-INTERP PositionInterpolator {",
      "  key [0, 0.5, 1, ]",
      "  keyValue [-5 0 2.5, 0 5 2.5, -5 0 2.5, ] }",
      "ROUTE Box01-TIMER.fraction_changed TO Box01-POS-INTERP.set_fraction",
      "ROUTE Box01-POS-INTERP.value_changed TO Box01.set_translation",
  };
  std::string out;
  int n = 0;
  // The first line and every third one after it end in CR LF and the others in LF alone, so a
  // reader that knows just one kind of line end would fail.
  for (const std::string& line : lines) out += line + (n++ % 3 == 0 ? "\r\n" : "\n");
  return out;
}

struct CountCase {
  const char* node;
  const char* field;
  int count;  // elements of an array field, or -1 for a plain field
  // Written as dumpValue() gives it, with its equals sign; unused where a count is given.
  std::string value;
};

TEST_F(VrmlReader, ReadsAFileAsExportersWriteIt) {
  const VrmlSectionList& root = parse(exporterFile());
  std::string types;
  for (int i = 0; i < root.getCount(); ++i) types += std::string(root.getSection(i).getType().getChars()) + " ";
  // The two Info nodes are unknown and leave nothing behind. What remains is in file order, seven
  // sections with the routes last, a number that later tests rely on.
  EXPECT_EQ(types, "Viewpoint PointLight Transform TimeSensor PositionInterpolator ROUTE ROUTE ");

  const CountCase cases[] = {
      {"Camera01", "position", -1, "=(0,10,40)"},
      {"Camera01", "description", -1, "=\"Camera01\""},
      {"Omni01", "on", -1, "=1"},
      {"Box01", "rotation", -1, "=(0,0,1,-1.571)"},
      {"Mat01", "shininess", -1, "=0.25"},
      {"Box01-COORD", "point", 8, ""},
      {"Box01-TEXCOORD", "point", 4, ""},
      {"Box01-FACES", "coordIndex", 16, ""},
      {"Box01-FACES", "texCoordIndex", 16, ""},
      {"Box02", "translation", -1, "=(0,3,0)"},
      {"Box01-TIMER", "cycleInterval", -1, "=3.333"},
      {"Box01-POS-INTERP", "key", 3, ""},
      {"Box01-POS-INTERP", "keyValue", 3, ""},
  };
  for (const CountCase& c : cases) {
    // The node is looked for in the whole tree by name, while the field is looked for among that
    // node's direct members. A field of the same name further down cannot be taken by mistake.
    VrmlSectionList* node = importer.getSectionByName(c.node);
    ASSERT_NE(node, nullptr) << c.node;
    const VrmlSection* field = findSection(node, c.field);
    ASSERT_NE(field, nullptr) << c.node << " " << c.field;
    if (c.count >= 0) {
      ASSERT_NE(field->getArray(), nullptr) << c.node << " " << c.field;
      EXPECT_EQ(field->getArray()->getCount(), c.count) << c.node << " " << c.field;
    } else {
      EXPECT_EQ(dumpValue(*field), c.value) << c.node << " " << c.field;
    }
  }
  // Box02's shape shares the material and the points of Box01.
  const VrmlSectionList* shape =
      listOf(findSection(listOf(findSection(importer.getSectionByName("Box02"), "children")), "shape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(dumpList(*shape),
            "appearance:Appearance{Mat01:Material{diffuseColor:Vector=(0.6,0.2,0.1) specularColor:Vector=(0.9,0.9,0.9) "
            "shininess:Float=0.25}} geometry:IndexedFaceSet{Box01-COORD:Coordinate{point:Array[(-1,-1,1) (1,-1,1) "
            "(1,1,1) (-1,1,1) (-1,-1,-1) (1,-1,-1) (1,1,-1) (-1,1,-1)]} coordIndex:Array[0 1 2 -1]}");
  // The last of the seven sections. The reader keeps both ends of a route whole, with dot and
  // underscore; they are split during the conversion.
  EXPECT_EQ(dumpSection(root.getSection(6)),
            "ROUTE:ROUTE{From:String=\"Box01-POS-INTERP.value_changed\" To:String=\"Box01.set_translation\"}");
  EXPECT_TRUE(debug.lines().empty());
}

struct BrokenCase {
  const char* what;
  std::string text;
  std::string expected;
  const char* report;  // a line the reader must log, or null for none
};

TEST_F(VrmlReader, BrokenFilesKeepWhatWasReadAndSayWhatWentWrong) {
  // A token found in the place of a missing one is used up: without its bracket "coordIndex 0 1 2
  // -1 ]" loses the 0, and "ROUTE a.b c.d e.f" loses c.d. Components missing from the last element
  // are zero, so "4 5" at the end of the text becomes 4, 5, 0. A quoted text that is never closed
  // runs to the end of the file.
  const BrokenCase cases[] = {
      {"cut off inside nested nodes", "DEF T Transform { children [ Shape { geometry Sphere { radius 2",
       "T:Transform{children:Children{shape:Shape{geometry:Sphere{radius:Float=2}}}}", nullptr},
      {"unterminated brackets", "DEF T Transform { children [ DEF U Transform { translation 1 2 3 ",
       "T:Transform{children:Children{U:Transform{translation:Vector=(1,2,3)}}}", nullptr},
      {"cut off inside an array",
       "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 2 3, 4 5",
       shapeDump("geometry:IndexedFaceSet{coord:Coordinate{point:Array[(1,2,3) (4,5,0)]}}"), nullptr},
      {"cut off after USE", "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord USE ",
       shapeDump("geometry:IndexedFaceSet{:Coordinate{null}}"), "VrmlImport::getSectionByName - section not found"},
      {"array without bracket", inShape("geometry IndexedFaceSet { coordIndex 0 1 2 -1 ] }"),
       shapeDump("geometry:IndexedFaceSet{coordIndex:Array[1 2 -1]}"),
       "VrmlImport::readArrayCoordIndex - couldn't read array line 1"},
      {"key array without bracket", "DEF P PositionInterpolator { key 0 1 ] }",
       "P:PositionInterpolator{key:Array[1]}", "VrmlImport::readArrayKey - couldn't read array line 1"},
      {"ROUTE without TO", "ROUTE a.b c.d e.f", "ROUTE:ROUTE{From:String=\"a.b\" To:String=\"e.f\"}",
       "VrmlImport::readRoute - buggin (no to in the middle) line 1"},
      {"ROUTE cut off", "ROUTE a.b", "ROUTE:ROUTE{From:String=\"a.b\" To:String=\"\"}",
       "VrmlImport::readRoute - buggin (no to in the middle) line 1"},
      {"unterminated quote", "DEF c Viewpoint { description \"never closed }",
       "c:Viewpoint{description:String=\"never closed }\"}", nullptr},
      {"a Bool that is not one", "DEF p PointLight { on maybe }", "p:PointLight{on:Bool=0}", "String::getBool - fq"},
      {"numbers that do not parse", "DEF T Transform { translation x1 abc .5 }",
       "T:Transform{translation:Vector=(0,0,0.5)}", nullptr},
      {"numbers out of range", "DEF T Transform { translation 1e999 99999999999999999999999999999999999999999 -1e-999 }",
       "T:Transform{translation:Vector=(1e+09,inf,-1e-09)}", nullptr},
      {"control and zero bytes", std::string("DEF \x01\x7f T\0x Transform { \0 }", 26), "T:Transform{}", nullptr},
      {"closing braces and brackets only", "} ] } ] ) ,", "", nullptr},
  };
  for (const BrokenCase& c : cases) {
    // Cleared for each row, so that a report left by an earlier row cannot satisfy this one.
    debug.clear();
    EXPECT_EQ(dump(c.text), c.expected) << c.what;
    if (c.report != nullptr) {
      EXPECT_TRUE(logged(c.report)) << c.what;
    }
  }
}

// Each message about a place in the text gives the line of the token or
// node it is about, whatever ends the lines, so that two faults of one kind
// read differently; a text read from no file gives the line alone.
TEST_F(VrmlReader, MessagesGiveTheLineOfTheirPlace) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "Transform { children [\n";
  const struct {
    const char* what;
    std::string text;
    std::string line;  // on either channel
  } rows[] = {
      {"lines ended by LF, a comment with brackets among them", "# header [ { \"\n\nROUTE a.b\nc.d e.f",
       "VrmlImport::readRoute - buggin (no to in the middle) line 4"},
      {"lines ended by CRLF", "ROUTE a.b\r\n\r\nX e.f", "VrmlImport::readRoute - buggin (no to in the middle) line 3"},
      {"lines ended by CR alone", "ROUTE a.b\r\rX e.f", "VrmlImport::readRoute - buggin (no to in the middle) line 3"},
      {"an array without its bracket: the token in its place",
       "DEF T Transform { children [ Shape {\n geometry IndexedFaceSet {\n  coordIndex\n  0 1 2 -1 ] } } ] }",
       "VrmlImport::readArrayCoordIndex - couldn't read array line 4"},
      {"a USE of the node around it: the name's line",
       "DEF Self Transform { children [\n Shape { geometry IndexedFaceSet {\n  coord USE\n  Self } } ] }",
       "VrmlImport::readUse - a node cannot use itself or a node around it line 4: Self"},
      {"a token too long: its start", "\n\nDEF " + std::string(600, 'x') + " PointLight { }",
       "VrmlImport::readToken - token longer than 511 characters cut at position 6 line 3: " + std::string(256, 'x') +
           "... (600 characters)"},
      {"nodes nested too deeply: the first one passed over", deep,
       "VrmlImport::parse - nodes nested deeper than 256 line 129, the inner ones are passed over"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    debug.clear();
    parse(row.text);
    EXPECT_TRUE(debug.contains(row.line) || debug.consoleContains(row.line))
        << "debug:\n" << ::testing::PrintToString(debug.lines()) << "\nconsole:\n"
        << ::testing::PrintToString(debug.consoleLines());
    // The row with deep nesting raises a quit request. Left standing, it would meet the parse of
    // any row that follows.
    sysTakeQuitRequest();
  }
}

TEST_F(VrmlReader, PassesOverNodesNestedTooDeeply) {
  std::string deep;
  // Unlike the nesting in the test before, this one is closed again, which lets the reader find
  // its way back to the top and read the node after it.
  for (int i = 0; i < 1000; ++i) deep += "Transform { children [\n";
  for (int i = 0; i < 1000; ++i) deep += "] }\n";
  const VrmlSectionList* list = &parse(deep + "DEF After PointLight { }");
  int depth = 0;
  // Follows the first section of each list down to one that is empty or has no list below it.
  // Transforms and their children lists each count as a step.
  while (list->getCount() > 0 && list->getSection(0).getList() != nullptr) {
    list = list->getSection(0).getList();
    ++depth;
  }
  EXPECT_LE(depth, VrmlImport::maxNesting);
  // The lower bound shows that the reader goes as deep as it may and does not give up early.
  EXPECT_GE(depth, VrmlImport::maxNesting - 1);
  EXPECT_TRUE(loggedStart("VrmlImport::parse - nodes nested deeper than 256"));
  EXPECT_TRUE(sysIsQuitRequested());
  EXPECT_EQ(dumpSection(importer.getRoot()->getSection(importer.getRoot()->getCount() - 1)), "After:PointLight{}");
}

TEST_F(VrmlReader, SurvivesTheFileCutOffAtEveryByte) {
  const std::string whole = exporterFile();
  // The lengths run from nothing to the whole text inclusive, so cuts fall inside names, numbers,
  // quoted texts and between CR and LF. One importer reads them all, so what a cut text leaves
  // behind must not disturb the next.
  for (size_t length = 0; length <= whole.size(); ++length) {
    std::string part = whole.substr(0, length);
    importer.setText(part.data(), static_cast<int>(part.size()));
    importer.parse();
    ASSERT_NE(importer.getRoot(), nullptr);
  }
  // The last round read the whole text, so the tree must be complete again after all the broken
  // ones.
  EXPECT_EQ(importer.getRoot()->getCount(), 7);
}

// Parsing a huge text is a long step a stop signal can end: the reader
// looks at the stop request at least every tokensPerStopLook tokens, inside
// an array as between nodes and their quoted texts.
TEST_F(VrmlReader, ParsingLooksAtTheStopRequestEverySoManyTokens) {
  const long period = VrmlImport::tokensPerStopLook;
  // The remainder keeps the end of the array from falling exactly on a look, so the last, shorter
  // stretch is measured too.
  const long count = 5 * period + 123;
  {
    SCOPED_TRACE("an array whose every element is its own number");
    std::string source = "DEF K PositionInterpolator { key [";
    // Each element's text is its own index, so the current token tells how far the reader has
    // come.
    for (long i = 0; i < count; ++i) source += " " + std::to_string(i);
    source += " ] }";
    // Six tokens before the elements; at each look the element last read.
    const long before = 6;
    // Element 0 is the seventh token, hence the 1 added to the six before it. The counter asks
    // this function where the reader stands at each look.
    StopLooks looks([this] { return before + 1 + std::atol(importer.currentToken().getChars()); });
    parse(source);
    EXPECT_GE(looks.count(), count / period);
    // The array is followed by its bracket and the node's brace, which makes the 2 in the total.
    // No stretch between two looks may be longer than the period.
    EXPECT_LE(looks.widestGap(before + count + 2), period);
  }
  {
    SCOPED_TRACE("nodes of seven tokens each, a quoted text among them");
    std::string source;
    for (long i = 0; i < count / 7; ++i) source += "DEF V Viewpoint { description \"" + std::to_string(i) + "\" }\n";
    // At each look, how many nodes have been begun.
    StopLooks looks([this] { return static_cast<long>(importer.getRoot()->getCount()); });
    ASSERT_EQ(parse(source).getCount(), count / 7);
    EXPECT_GE(looks.count(), count / period - 1);
    // A period of tokens is period / 7 nodes, and one more allows for a look that falls in the
    // middle of a node.
    EXPECT_LE(looks.widestGap(count / 7), period / 7 + 1);
  }
}

// Files come from the directory of the setting "vrmlPath".
class VrmlLoad : public VrmlReader {
 protected:
  // The old path is saved by the initialiser before the body replaces it. The directory is
  // declared first, so it exists by the time its path is needed.
  VrmlLoad() : savedPath(iniFile.getString("vrmlPath")) { iniFile.setString("vrmlPath", dir.path().c_str()); }
  ~VrmlLoad() override { iniFile.setString("vrmlPath", savedPath); }

  TempDir dir;
  String savedPath;
};

TEST_F(VrmlLoad, ReportsAMissingFileAndLeavesAnEmptyTree) {
  // Gives the importer a tree to lose: the root is empty afterwards because the failed load
  // dropped the old one, not because nothing had been read.
  parse("DEF old PointLight { }");
  importer.loadVrml("nothere");
  EXPECT_TRUE(logged("VrmlImport::loadVrml - file not found:nothere"));
  EXPECT_TRUE(sysIsQuitRequested());
  EXPECT_EQ(importer.getRoot()->getCount(), 0);
  // The name is taken over even though no such file could be opened.
  EXPECT_STREQ(importer.getFileName().getChars(), "nothere");
}

// The text of a file lives only while it is read: the next file's first
// node, written without DEF, is named from the last token of the one before.
TEST_F(VrmlLoad, TokensOutliveTheFileTheyWereReadFrom) {
  // Written as first.wrl but loaded as "first": loadVrml() adds the extension. The trailing word
  // belongs to no node and is there to be the last token.
  std::ofstream(dir.file("first.wrl"), std::ios::binary) << "DEF lamp PointLight { on TRUE } last";
  std::ofstream(dir.file("second.wrl"), std::ios::binary) << "PointLight { }\n";
  importer.loadVrml("first");
  importer.loadVrml("second");
  ASSERT_EQ(importer.getRoot()->getCount(), 1);
  // The name comes from a token whose file text is gone by now, so the importer must own the
  // characters of its tokens and not point into the text.
  EXPECT_STREQ(importer.getRoot()->getSection(0).getName().getChars(), "last");
}

std::string fileText(const std::string& path) {
  // Binary, so that line ends arrive as they are stored. A file that cannot be opened gives an
  // empty string, which the size check of the caller catches.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A damaged file gives what could be read from it and is told once on the
// console, naming the file and what is wrong (a cut-off file also the line
// of the innermost node it ends in); blanks and comments alone are a valid
// empty scene.
TEST_F(VrmlLoad, DamagedFilesAreToldOnceNamingTheFile) {
  struct Row {
    std::string what;
    std::string text;
    const char* told;  // the console line before the file's path, null for none
    int line;          // the line after the path, 0 for none, -1 for any
  };
  const char* cut = "VrmlImport::loadVrml - file ends inside a node, the rest of the scene is missing:";
  std::vector<Row> rows = {
      {"a header and comments only", "#VRML V2.0 utf8\n\n# nothing yet\n", nullptr, 0},
      {"a node ending the text with its brace", "DEF L PointLight { on TRUE }", nullptr, 0},
      {"cut inside nested nodes", "DEF T Transform {\n children [\n  Shape {\n   geometry Sphere { radius 2", cut, 4},
      {"cut inside an array", "DEF P PositionInterpolator {\n key [ 0 0.5", cut, 1},
      {"cut in an outer node after the inner one's brace", "DEF T Transform { children [\n DEF U Transform { }", cut,
       1},
      {"cut inside a quoted text", "\r\nDEF c Viewpoint { description \"never closed }", cut, 2},
      {"closing braces and brackets only", "} ] } ] ) ,\n", "VrmlImport::loadVrml - no node found in file:", 0},
  };
  for (const char* name : {"viewertest", "testscene"}) {
    const std::string whole = fileText(defaultDataPath(std::string("data/vrml/") + name + ".wrl"));
    ASSERT_GT(whole.size(), 100u) << name;
    rows.push_back({std::string(name) + " whole", whole, nullptr, 0});
    // The node the middle of the file falls in depends on the data, so the row asks for some line
    // number without fixing which.
    rows.push_back({std::string(name) + " cut in half", whole.substr(0, whole.size() / 2), cut, -1});
    rows.push_back({std::string(name) + " of zero bytes", "", "VrmlImport::loadVrml - empty file:", 0});
    rows.push_back(
        {std::string(name) + " as garbage", garbageBytes(4096), "VrmlImport::loadVrml - no node found in file:", 0});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    debug.clear();
    // Each row overwrites the same file, and the temporary stream closes it before it is loaded.
    std::ofstream(dir.file("scene.wrl"), std::ios::binary) << row.text;
    importer.loadVrml("scene");
    if (row.told == nullptr) {
      EXPECT_TRUE(debug.consoleLines().empty());
      continue;
    }
    // Exactly one line: this is the "told once" of the rule, and it also makes the element access
    // below valid.
    ASSERT_EQ(debug.consoleLines().size(), 1u);
    const std::string told = row.told + dir.file("scene.wrl");
    if (row.line >= 0) {
      EXPECT_EQ(debug.consoleLines()[0], told + (row.line > 0 ? " line " + std::to_string(row.line) : ""));
    } else {
      // Searching backwards from position 0 can match only there, so this asks whether the line
      // starts with the expected text.
      EXPECT_EQ(debug.consoleLines()[0].rfind(told + " line ", 0), 0u) << debug.consoleLines()[0];
    }
  }
}

// A huge file is read in pieces, with a look at the stop request before
// each (and one as it is opened, as every file is).
TEST_F(VrmlLoad, AHugeFileIsReadInPiecesThatLookAtTheStopRequest) {
  const std::string node = "DEF L PointLight { }";
  std::string padding(2 * static_cast<size_t>(VrmlImport::readPieceBytes), ' ');
  // The blanks alone fill two pieces, so the header and the node push the file into a third. The
  // header's line end matters, because without it the node would be part of the comment. The node
  // stands last, so finding it shows that the final piece was read.
  std::ofstream(dir.file("huge.wrl"), std::ios::binary) << "#VRML V2.0 utf8\n" << padding << node;
  StopLooks looks;
  importer.loadVrml("huge");
  EXPECT_GE(looks.count(), 1 + 3);
  ASSERT_EQ(importer.getRoot()->getCount(), 1);
  EXPECT_STREQ(importer.getRoot()->getSection(0).getName().getChars(), "L");
}

// Releasing a huge tree is a long step too: it looks at the stop request
// every sectionsPerStopLook sections.
TEST_F(VrmlReader, ReleasingAHugeTreeLooksAtTheStopRequest) {
  // Three periods of array elements, so that releasing them must bring at least three looks.
  const int elements = 3 * VrmlSection::sectionsPerStopLook;
  std::string source = "DEF K PositionInterpolator { key [";
  for (int i = 0; i < elements; ++i) source += " 0";
  source += " ] }";
  // An importer of its own, because the fixture's lives until the test is over and its release
  // could not be watched from here.
  RefPtr<VrmlImport> own(new VrmlImport(nullptr));
  own->setText(source.data(), static_cast<int>(source.size()));
  own->parse();
  // Made after the parse, whose own looks would otherwise be counted. Dropping the last reference
  // on the next line releases the importer and its tree while the counter is watching.
  StopLooks looks;
  own = nullptr;
  EXPECT_GE(looks.count(), 3);
}

TEST_F(VrmlLoad, ReadsTheWholeFile) {
  std::ofstream(dir.file("scene.wrl"), std::ios::binary) << exporterFile();
  importer.loadVrml("scene");
  EXPECT_EQ(importer.getRoot()->getCount(), 7);
  // A name from deep inside the file, found to show that the nested nodes came through loading as
  // they do through parse().
  EXPECT_NE(importer.getSectionByName("Box01-COORD"), nullptr);
  EXPECT_STREQ(importer.getFileName().getChars(), "scene");
  EXPECT_FALSE(sysIsQuitRequested());
}

}  // namespace
