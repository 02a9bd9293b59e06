// What damaged files leave on the two channels, line by line: the debug
// channel holds the traces the readers make (the file layer's open trace,
// a reader's trace of each fault it meets, a fatal error's text), each
// once; the console holds one line per fault (or one per file with a
// count), and none of our console warnings is also a trace. Timing script,
// text objects, glyph tables, VRML and VYN objects (also as a mode's
// content that draws nothing), on files of the test's own.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/Effect13.h"
#include "foundation/wFile.h"
#include "parts/TextObjects.h"
#include "parts/TimingScriptFile.h"
#include "platform/sys/Quit.h"
#include "scene/RM_Object.h"
#include "support/DrawerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for table-driven tests: each test fills a list of Case rows and hands it to run(), which
// damages files in the test's data directory, reads them and compares both channels with the row.
// The helpers below prepare VYN files, and the VRML texts are shared between rows.
class DamagedFileChannelsTest : public PlainViewFixture {
 public:
  // Every setting the loaders ask for is there: a missing one is a trace.
  void SetUp() override {
    PlainViewFixture::SetUp();
    // The rows' reads count on these settings. storedVyn() swaps them for its one generating load
    // and puts them back, so a row's damage step does not change how its read step loads.
    useDataSettings(kObjectSettings);
  }
  static constexpr const char* kObjectSettings = "vrmlEveryTime false generateVYN false checkVYN false";

  // The rows are brace lists without member names, so the order of these fields is part of how
  // each row is written. `what` is a bare pointer and must outlive the run, as a string literal
  // does.
  struct Case {
    const char* what;
    // Runs before the channels are cleared, so whatever it writes to them, such as the traces of a
    // load that generates a VYN file, is not compared.
    std::function<void(DamagedFileChannelsTest&)> damage;  // writes the files
    std::function<void(DamagedFileChannelsTest&)> read;    // reads them, as the player does
    // Compared as a whole list: order and repeats count, and one extra line fails the row. An
    // empty list demands a silent channel.
    Lines debugLines;    // "{dir}" stands for the data directory
    Lines consoleLines;  // the same
  };

  // Runs the rows in order on one fixture, so files and loaded state left by one row are still
  // there for the next. Rows that must not influence each other use their own object names.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The console lines are announced before the damage and the read, so the expectation already
      // stands when the first of them is written.
      for (const std::string& line : withDirectory(c.consoleLines)) debug.expectOnConsole(line, c.what);
      c.damage(*this);
      // From here on only the read step's output is held; without this, traces from preparing the
      // files would count against the row.
      debug.clear();
      c.read(*this);
      EXPECT_EQ(debug.lines(), withDirectory(c.debugLines));
      EXPECT_EQ(debug.consoleLines(), withDirectory(c.consoleLines));
      // A console line that holds a line break would show as two to the user even though it was
      // captured as one entry, so equality with the expected list is not enough.
      for (const std::string& line : debug.consoleLines()) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
      }
      // A quit request that the row's read may have raised is taken here so that it does not stay
      // pending for the next row; its value does not matter to the comparison.
      sysTakeQuitRequest();
    }
  }

  // Works on copies, so the row keeps its placeholders and the same expected lines can be expanded
  // more than once, as run() does with the console lines.
  Lines withDirectory(const Lines& lines) const {
    Lines out;
    for (std::string line : lines) {
      // Each pass searches from the start again, so several placeholders in one line are replaced,
      // as in a message naming two paths. The loop ends only because the directory's path does not
      // itself contain the placeholder.
      for (size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}")) {
        // 5 is the length of "{dir}". In "NotFoundContainerFile1{dir}script.txt" it is found at
        // 22, and the file name then follows the path directly, so the path has to bring its own
        // closing separator.
        line.replace(at, 5, data.path());
      }
      out.push_back(line);
    }
    return out;
  }

  // The object `name` as the VYN file a load with "generateVYN" writes of
  // one triangle, its VRML file gone; then its unpacked content, changed by
  // `change`, written back.
  void damagedVyn(const std::string& name, const std::function<void(std::string&)>& change) {
    storedVyn(name, kTriangle);
    const String path(file(name + ".vyn").c_str());
    std::string content;
    {
      // The inner block ends this reader's life before the same path is opened for writing below.
      wFile in(path, false);
      // The string gets its full length first because read() writes through a raw pointer into it.
      // The content is binary, so its length comes from here and not from a terminating zero.
      content.resize(static_cast<size_t>(in.size(true)));
      in.read(&content[0], static_cast<int>(content.size()));
    }
    // The change may also alter the length: the write below takes the size afterwards, so a
    // content cut to half is written as half.
    change(content);
    wFile out(path, true);
    out.write(content.data(), static_cast<int>(content.size()));
  }
  // The object `name` as the VYN file a load with "generateVYN" writes of
  // the VRML text, its VRML file gone.
  void storedVyn(const std::string& name, const char* vrml) {
    // Generating is switched on for the single load below, whose side effect is the VYN file; the
    // loaded object itself is not used.
    useDataSettings("vrmlEveryTime false generateVYN true checkVYN false");
    object(name, vrml);
    rmObject.getObject(name.c_str());
    // With the VRML text gone, the next load of this name has only the VYN file to read, which is
    // why the VYN rows expect a trace for the .vyn path alone.
    std::remove(file(name + ".wrl").c_str());
    useDataSettings(kObjectSettings);
  }
  // The name's stored length, at the start of a VYN file's content, and
  // what follows it: the first record count.
  static size_t firstCountAt(const std::string& content) {
    // The content starts with a four-byte length, then that many name bytes and one more byte,
    // then the count. A stored length of 3 puts the count at 4 + 3 + 1 = 8.
    int32_t length = 0;
    // Copied rather than read through a cast pointer, since the bytes of a string carry no promise
    // of alignment for an int32_t. The content must hold at least these four bytes.
    std::memcpy(&length, content.data(), 4);
    return 4 + static_cast<size_t>(length) + 1;
  }

  static constexpr const char* kSphere =
      "#VRML V2.0 utf8\nTransform { children [\n"
      "  Shape { appearance Appearance { material Material { } } geometry Sphere { radius 2 } } ] }\n";
  // Two face sets of one name, each with one face past its vertices.
  static constexpr const char* kTwoQuads =
      "#VRML V2.0 utf8\n"
      "Transform { children [ Shape {\n"
      "  geometry DEF quad IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
      "    coordIndex [ 0 1 2 -1 0 2 9 -1 ] } } ] }\n"
      "Transform { translation 3 0 0 children [ Shape {\n"
      "  geometry DEF quad IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
      "    coordIndex [ 0 1 2 -1 0 2 9 -1 ] } } ] }\n";
  // A line set before a face set in one list (on the third line) or after it (on the fourth).
  static const char* kLinesFirst(bool first) {
    return first ? "#VRML V2.0 utf8\nTransform { children [\n"
                   "  Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } "
                   "coordIndex [ 0 1 -1 ] } }\n"
                   "  Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                   "    coordIndex [ 0 1 2 -1 ] } } ] }\n"
                 : "#VRML V2.0 utf8\nTransform { children [ Shape { geometry IndexedFaceSet {\n"
                   "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n"
                   "  Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } "
                   "coordIndex [ 0 1 -1 ] } } ] }\n";
  }
  // The 16 characters of the header line and the four of "DEF " put the name at position 20, which
  // the row with the overlong token expects in its message.
  static constexpr const char* kTriangle =
      "#VRML V2.0 utf8\n"
      "DEF Tri Transform { children [ Shape { geometry IndexedFaceSet {\n"
      "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "  coordIndex [ 0 1 2 -1 ] } } ] }\n";
};

void readScript(DamagedFileChannelsTest&) {
  // A new reader for each call, so nothing parsed for one row is carried into the next. The name
  // is given without ".txt", while the expected traces show it with the extension.
  TimingScriptFile script;
  script.read("script");
}
void readCaptions(DamagedFileChannelsTest&) {
  TextObjects captions;
  captions.read("texte");
}
// The greetings' small font: one page, "FONTB32x32", of 5-pixel cells; on a
// picture of 16 pixels, nine cells.
void readSmallFont(DamagedFileChannelsTest& test) {
  // A new effect each time makes init() read the glyph table again, even though the page's picture
  // is not opened a second time.
  Effect13 font(test.renderer.get());
  font.init(false, 1);
}

TEST_F(DamagedFileChannelsTest, ScriptsAndCaptions) {
  const std::string script = "NotFoundContainerFile1{dir}script.txt";
  const std::string captions = "NotFoundContainerFile1{dir}texte.txt";
  // Returns the damage step for a row. Only the pointer is captured and the step runs later, so
  // the text has to be a literal or live as long as the rows.
  auto scriptFile = [](const char* text) {
    return [text](DamagedFileChannelsTest& t) { t.saveFile("script.txt", text); };
  };
  auto captionFile = [](const char* text) {
    return [text](DamagedFileChannelsTest& t) { t.saveFile("texte.txt", text); };
  };
  run({
      {"script: two unknown commands", scriptFile("1 cam = A\n2 sky\n\n4 sea\n5 end\n"), readScript,
       {script, "TimeStamp::read - unknow scriptFileCommand2 ({dir}script.txt line 2)",
        "TimeStamp::read - unknow scriptFileCommand4 ({dir}script.txt line 4)"},
       {"TimingScriptFile::read - unknown command dropped ({dir}script.txt line 2, and 1 more)"}},
      {"script: zero bytes", scriptFile(""), readScript, {script},
       {"TimingScriptFile::read - empty file:{dir}script.txt"}},
      {"script: cut inside an event", scriptFile("0 cam = A\n3 fog color 0.3"), readScript, {script},
       {"TimingScriptFile::read - file ends inside an event ({dir}script.txt line 2)"}},
      {"script: a control character in a time", scriptFile("1\x02 sky\n"), readScript,
       {script, "TimeStamp::read - unknow scriptFileCommand1\\x02 ({dir}script.txt line 1)"},
       {"TimingScriptFile::read - unknown command dropped ({dir}script.txt line 1)"}},
      {"captions: a line without its opening quote", captionFile("A { \"X\" 1 1 1 B 2 2 2 }\nC { \"Y\" 1 1 1 }\n"),
       readCaptions, {captions},
       {"TextObjects::read - line without its opening quote, its block cut short there ({dir}texte.txt line 1)"}},
      {"captions: two blocks cut short", captionFile("A { 1 2 3 }\nB { \"B\" 1 1 1 }\nC {\n x }\n"), readCaptions,
       {captions},
       {"TextObjects::read - line without its opening quote, its block cut short there ({dir}texte.txt line 1, "
        "and 1 more)"}},
      {"captions: cut inside a block", captionFile("A { \"X\" 1 1 1\n"), readCaptions, {captions},
       {"TextObjects::read - file ends inside a block ({dir}texte.txt line 1)"}},
      {"captions: zero bytes", captionFile(""), readCaptions, {captions},
       {"TextObjects::read - empty file:{dir}texte.txt"}},
  });
}

TEST_F(DamagedFileChannelsTest, GlyphTables) {
  // The cells are captured by value because the step runs after the argument is gone. A picture of
  // 16 pixels holds 16 / 5 = 3 whole cells a side, hence the nine that the messages compare with.
  auto page = [](std::vector<FontCell> cells) {
    return [cells](DamagedFileChannelsTest& t) { t.saveFontPage("FONTB32x32", 16, 5, cells); };
  };
  std::vector<FontCell> nine, ten;
  // 'A' up to 'I' makes exactly nine entries, the table that fits; 'J' below makes the one too
  // many.
  for (char c = 'A'; c < 'J'; ++c) nine.push_back({c, 0, 4});
  ten = nine;
  ten.push_back({'J', 0, 4});
  // The page's pictures are read once, with a table that fits: then only
  // the table is read again.
  page(nine)(*this);
  readSmallFont(*this);
  // The undamaged page must load quietly, or the rows would start from a fault that is not theirs;
  // the assertion stops the test before they run.
  ASSERT_TRUE(debug.consoleLines().empty());
  const Lines opened = {"NotFoundContainerFile1{dir}FONTB32x32.rlc"};
  const std::string prefix = "Effect13::addTextureAndRelocAndCharSize - ";
  run({
      {"a table of two bytes for nine cells", page({{'A', 0, 4}, {'B', 0, 4}}), readSmallFont, opened,
       {prefix + "glyph table shorter than the picture's cells (2 of 9), the characters of the others missing:" +
        "{dir}FONTB32x32.rlc"}},
      {"a table of ten bytes for nine cells", page(ten), readSmallFont, opened,
       {prefix + "glyph table longer than the picture's cells (10 for 9), the rest ignored:{dir}FONTB32x32.rlc"}},
      {"an empty table", page({}), readSmallFont, opened, {prefix + "empty glyph table:{dir}FONTB32x32.rlc"}},
      {"no table",
       [](DamagedFileChannelsTest& t) {
         // The page is saved whole and then loses its table, so the table's absence is the only
         // fault. The smaller picture does not matter here: without a table no cells are compared.
         t.saveFontPage("FONTB32x32", 10, 5, {{'A', 0, 4}});
         std::remove(t.data.file("FONTB32x32.rlc").c_str());
       },
       readSmallFont, {prefix + "file not found:{dir}FONTB32x32.rlc"},
       {prefix + "file not found:{dir}FONTB32x32.rlc"}},
  });
}

TEST_F(DamagedFileChannelsTest, VrmlObjects) {
  auto vrml = [](const char* name, const char* text) {
    return [name, text](DamagedFileChannelsTest& t) { t.object(name, text); };
  };
  // The plain load, as opposed to `show` below: a file without anything to draw is no fault here,
  // so the blank and the sphere-only files leave the console empty.
  auto load = [](const char* name) {
    return [name](DamagedFileChannelsTest&) { rmObject.getObject(name); };
  };
  // As the viewers and the scripted scene load the object they show.
  auto show = [](const char* name) {
    // The same files do get a "nothing to draw" line through this call, which is why they appear
    // in two rows each, once per way of loading.
    return [name](DamagedFileChannelsTest&) { rmObject.getShownObject(name); };
  };
  auto opened = [](const char* name) { return "NotFoundContainerFile1{dir}" + std::string(name) + ".wrl"; };
  const std::string reader = "VrmlImport::loadVrml - ";
  const std::string converter = "VrmlImport::createMeshContainer - ";
  const std::string nothingShown = "RM_Object::getShownObject - nothing to draw, the file holds ";
  // The number after a geometry's name counts its skipped faces: with three points, 0 to 2 are
  // valid, so "0 1 7" and "0 9 2" are dropped and "geometry 2" is reported. In the text with two
  // face sets both are called quad and lose one face each; their lines, 3 and 6, keep the two
  // messages apart.
  run({
      {"cut inside a node", vrml("cut", "#VRML V2.0 utf8\nTransform { children [ Shape {"), load("cut"),
       {opened("cut")}, {reader + "file ends inside a node, the rest of the scene is missing:{dir}cut.wrl line 2"}},
      {"no node the reader knows", vrml("unknown", "#VRML V2.0 utf8\nBillboard { }\n"), load("unknown"),
       {opened("unknown")}, {reader + "no node found in file:{dir}unknown.wrl"}},
      {"zero bytes", vrml("zero", ""), load("zero"), {opened("zero")}, {reader + "empty file:{dir}zero.wrl"}},
      {"only blanks and comments", vrml("blank", "#VRML V2.0 utf8\n\n# nothing here\n"), load("blank"),
       {opened("blank")}, {}},
      {"only blanks and comments, shown", vrml("blank", "#VRML V2.0 utf8\n\n# nothing here\n"), show("blank"),
       {opened("blank")}, {nothingShown + "no nodes:{dir}blank.wrl"}},
      {"only a sphere: an effect's marker object", vrml("ball", kSphere), load("ball"), {opened("ball")}, {}},
      {"only a sphere, shown", vrml("ball", kSphere), show("ball"), {opened("ball")},
       {nothingShown + "only sphere markers:{dir}ball.wrl"}},
      {"geometry after a sphere in a node without a name",
       vrml("late", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Sphere { radius 1 }\n"
                    "  appearance Appearance { material Material { } } } ] }\n"),
       load("late"), {opened("late")}, {converter + "geometry after a sphere skipped in {dir}late.wrl line 3"}},
      {"an array without its bracket",
       vrml("bracket", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry IndexedFaceSet {\n"
                       "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]\n"
                       "  texCoordIndex 0 0 0 -1 ] } } ] }\n"),
       show("bracket"),
       {opened("bracket"), "VrmlImport::readArrayTexCoordIndex - couldn't read array in {dir}bracket.wrl line 4"},
       {"VrmlImport::readArrayTexCoordIndex - couldn't read array in {dir}bracket.wrl line 4"}},
      {"a token longer than the reader keeps",
       [](DamagedFileChannelsTest& t) {
         std::string text = kTriangle;
         // Replaces the first "Tri", the node's name, by 600 characters. The reader keeps 511 of
         // them, and the message shows just the first 256 followed by the full length.
         t.object("long", text.replace(text.find("Tri"), 3, std::string(600, 'n')));
       },
       load("long"), {opened("long")},
       {"VrmlImport::readToken - token longer than 511 characters cut at position 20 in {dir}long.wrl line 2: " +
        std::string(256, 'n') + "... (600 characters)"}},
      {"VRML 1.0 geometry inside a Switch", vrml("switch", "#VRML V1.0 ascii\nSwitch { whichChoice 0 Cube { } }\n"),
       load("switch"), {opened("switch")},
       {"RM_Object::loadObjectIntern - the file holds no geometry the VRML reader converts:{dir}switch.wrl"}},
      {"VRML 2 geometry the reader does not convert",
       vrml("cone", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Cone { } } ] }\n"), show("cone"),
       {opened("cone")},
       {"RM_Object::loadObjectIntern - the file holds no geometry the VRML reader converts:{dir}cone.wrl"}},
      {"faces with an index out of range, the rest shown",
       vrml("range",
            "#VRML V2.0 utf8\nDEF Tri Transform { children [ Shape { geometry IndexedFaceSet {\n"
            "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
            "  coordIndex [ 0 1 2 -1 0 1 7 -1 0 9 2 -1 ] } } ] }\n"),
       show("range"), {opened("range")},
       {converter + "faces with an index out of range skipped:geometry 2 in {dir}range.wrl line 2"}},
      {"two faces of one kind dropped from two face sets of one name: one line each, by its line",
       vrml("twice", kTwoQuads), show("twice"), {opened("twice")},
       {converter + "faces with an index out of range skipped:quad 1 in {dir}twice.wrl line 3",
        converter + "faces with an index out of range skipped:quad 1 in {dir}twice.wrl line 6"}},
      {"one fault met by two loads of the file: one line",
       vrml("again", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry DEF quad IndexedFaceSet {\n"
                     "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 0 1 9 -1 ] } } ] }\n"),
       [](DamagedFileChannelsTest&) {
         // Both calls open the file, as the two expected traces show, but the fault has the same
         // text each time and so reaches the console once.
         rmObject.getObject("again");
         rmObject.getObject("again");
       },
       {opened("again"), opened("again")},
       {converter + "faces with an index out of range skipped:quad 1 in {dir}again.wrl line 2"}},
      {"a line set ending the children list before the face set, shown", vrml("lines", kLinesFirst(true)),
       show("lines"), {opened("lines")},
       {converter + "nothing to draw: children list ended early at a node the reader does not read, the nodes after "
                    "it not read:IndexedLineSet in {dir}lines.wrl line 3"}},
      {"a line set ending the children list after the face set, nothing lost: not told",
       vrml("drawn", kLinesFirst(false)), show("drawn"), {opened("drawn")}, {}},
  });
}

TEST_F(DamagedFileChannelsTest, VynObjects) {
  // `change` is held by value in the step, so the row's lambda may be a temporary.
  auto vyn = [](const char* name, std::function<void(std::string&)> change) {
    return [name, change](DamagedFileChannelsTest& t) { t.damagedVyn(name, change); };
  };
  auto load = [](const char* name) {
    return [name](DamagedFileChannelsTest&) { rmObject.getObject(name); };
  };
  auto opened = [](const char* name) { return "NotFoundContainerFile2{dir}" + std::string(name) + ".vyn"; };
  // The damage message ends in the bare object name, without directory or extension, and is
  // expected on both channels with the same text.
  auto damaged = [](const char* name, const std::string& why) {
    return "RM_Object::loadObjectIntern - damaged VYN file (" + why + "):" + name;
  };
  // The first two changes are made to the unpacked content, so the stream itself still unpacks and
  // the fault shows up in the records. Four bytes of 0x7F read as 2139062143 in either byte order,
  // a positive count far beyond what the small file can hold.
  run({
      {"cut in half", vyn("half", [](std::string& c) { c.resize(c.size() / 2); }), load("half"),
       {opened("half"), damaged("half", "it ends before its content does")},
       {damaged("half", "it ends before its content does")}},
      {"a record count the file cannot hold",
       vyn("count", [](std::string& c) { std::memset(&c[firstCountAt(c)], 0x7F, 4); }), load("count"),
       {opened("count"), damaged("count", "record count 2139062143 does not fit the file")},
       {damaged("count", "record count 2139062143 does not fit the file")}},
      {"not packed", vyn("plain", [](std::string&) {}), [](DamagedFileChannelsTest& t) {
         // The damage step left a VYN file with unchanged content and removed the VRML text; this
         // overwrites it with plain text, so the load fails at unpacking, before any record is
         // looked at.
         t.saveFile("plain.vyn", "not a packed stream");
         rmObject.getObject("plain");
       },
       {opened("plain"), damaged("plain", "not one whole packed stream")},
       {damaged("plain", "not one whole packed stream")}},
      {"only a sphere, shown",
       [](DamagedFileChannelsTest& t) { t.storedVyn("pearl", kSphere); },
       [](DamagedFileChannelsTest&) { rmObject.getShownObject("pearl"); }, {opened("pearl")},
       {"RM_Object::getShownObject - nothing to draw, the file holds only sphere markers:{dir}pearl.vyn"}},
  });
}

}  // namespace
