// The generated data tree: every name the program asks for is there in the
// spelling it asks for, the manifest describes the tree, the set keeps to
// its size budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "RequestedNames.h"
#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"
#include "support/DefaultData.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const String& path) {
  std::string bytes;
  FILE* file = sysOpenFile(path.getChars(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  std::fclose(file);
  return bytes;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

struct ManifestLine {
  std::string category;
  long long bytes = 0;
  std::string alsoRequestedAs;
};

std::map<std::string, ManifestLine> readManifest() {
  std::map<std::string, ManifestLine> lines;
  std::ifstream in(defaultDataPath("data/MANIFEST.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string path, bytes, checksums;
    ManifestLine entry;
    std::getline(fields, path, '\t');
    std::getline(fields, entry.category, '\t');
    std::getline(fields, bytes, '\t');
    std::getline(fields, checksums, '\t');  // the file's CRC-32
    std::getline(fields, checksums, '\t');  // what it is encoded from
    std::getline(fields, entry.alsoRequestedAs, '\t');
    entry.bytes = std::stoll(bytes);
    lines[path] = entry;
  }
  return lines;
}

TEST(DefaultData, EveryRequestedNameResolvesInTheSpellingRequested) {
  DefaultDataScope data;
  for (const RequestedFile& f : requestedFiles()) {
    SCOPED_TRACE(std::string(f.category) + " " + f.name + "." + f.extension);
    String path;
    ASSERT_TRUE(buildFilePath(path, f.name, f.extension, f.category)) << path.getChars();
    EXPECT_EQ(0, std::string(path.getChars()).rfind(defaultDataRoot(), 0)) << path.getChars();
    const std::string bytes = bytesOf(path);
    EXPECT_GT(bytes.size(), 0u);
    if (f.pictureSide == 0) continue;
    Image picture;
    picture.loadJPG(f.name);
    EXPECT_EQ(f.pictureSide, picture.getWidth());
    EXPECT_EQ(f.pictureSide, picture.getHeight());
  }
}

TEST(DefaultData, SpellingsDifferingInCaseAreOneFile) {
  DefaultDataScope data;
  for (const char* name : {"TRONIC", "TUNNEL", "HIMMEL"}) {
    String upper, lowerCase;
    ASSERT_TRUE(buildFilePath(upper, name, "jpg", "textures"));
    ASSERT_TRUE(buildFilePath(lowerCase, lower(name).c_str(), "jpg", "textures"));
    EXPECT_EQ(bytesOf(lowerCase), bytesOf(upper)) << name;
    EXPECT_EQ(1, fs::exists(defaultDataPath(std::string("data/textures/") + name + ".jpg")) +
                     fs::exists(defaultDataPath("data/textures/" + lower(name) + ".jpg")))
        << name << ": one file on disk";
  }
}

TEST(DefaultData, TheManifestDescribesTheTreeAndEveryRequestedName) {
  const std::map<std::string, ManifestLine> manifest = readManifest();
  ASSERT_FALSE(manifest.empty());
  long long total = 0;
  for (const auto& [path, line] : manifest) {
    ASSERT_TRUE(fs::exists(defaultDataPath(path))) << path;
    EXPECT_EQ(line.bytes, static_cast<long long>(fs::file_size(defaultDataPath(path)))) << path;
    total += line.bytes;
  }
  for (const auto& entry : fs::recursive_directory_iterator(defaultDataPath("data"))) {
    if (!entry.is_regular_file() || entry.path().filename() == "MANIFEST.txt") continue;
    std::string relative = fs::relative(entry.path(), defaultDataRoot()).generic_string();
    EXPECT_EQ(1u, manifest.count(relative)) << relative << " is not in the manifest";
  }
  // A requested spelling is a listed path or one of its other spellings.
  for (const RequestedFile& f : requestedFiles()) {
    bool listed = false;
    for (const auto& [path, line] : manifest) {
      const std::string stem = fs::path(path).stem().string();
      listed = listed || (line.category == f.category && fs::path(path).extension() == std::string(".") + f.extension &&
                          (stem == f.name || ("," + line.alsoRequestedAs + ",").find(std::string(",") + f.name + ",") !=
                                                 std::string::npos));
    }
    EXPECT_TRUE(listed) << f.name << "." << f.extension;
  }
  EXPECT_LT(total, 8ll << 20) << "the whole set stays under 8 MB";
}

// A base of a test's own made of links to the set (DefaultDataLinks) takes
// what a run writes, and the set stays as it is: a file written over a
// linked one (the file layer's replacing write) puts a file of its own in
// the link's place, a new file lands in the base's own folder.
TEST(DefaultData, ALinkedBaseTakesWhatARunWritesAndTheSetStaysAsItIs) {
  const std::string listed = "data/misc/texte.txt", added = "data/misc/mine.txt";
  const std::string before = bytesOf(defaultDataPath(listed).c_str());
  DefaultDataLinks links;
  {
    DefaultDataScope data(links.root());
    for (const std::string& name : {listed, added}) {
      String path;
      ASSERT_TRUE(buildFilePath(path, fs::path(name).stem().string().c_str(), "txt", "misc") || name == added);
      wFile file(path, true);
      ASSERT_TRUE(file.isOpened()) << name;
      file.write("mine", 4);
      file.close();
    }
  }
  EXPECT_EQ(bytesOf(defaultDataPath(listed).c_str()), before);
  EXPECT_FALSE(fs::exists(defaultDataPath(added)));
  for (const std::string& name : {listed, added}) {
    EXPECT_FALSE(fs::is_symlink(links.file(name))) << name;
    EXPECT_NE(bytesOf(links.file(name).c_str()).find("mine"), std::string::npos) << name;
  }
  EXPECT_TRUE(fs::is_symlink(links.file("data/misc/FONT1.rlc"))) << "the rest stays linked";
}

}  // namespace
