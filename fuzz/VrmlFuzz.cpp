// The VRML reader on any text, read as a file of the VRML directory: it
// ends, its tree never holds itself and stays within the nesting limit, every
// section answers its typed reads, and every node name is found again. The
// tree is then converted into a scene and linked; a scene that links
// animates, and writes a VYN file that imports and links again.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/Matrix.h"
#include "foundation/String.h"
#include "foundation/wFile.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlArray.h"
#include "scene/VrmlImport.h"
#include "scene/VrmlSection.h"
#include "scene/VrmlSectionList.h"
#include "support/FuzzDevice.h"
#include "support/FuzzSupport.h"

namespace {

struct TreeWalk {
  std::set<const VrmlSectionList*> open;  // the lists on the way down
  std::set<const VrmlSectionList*> done;  // shared lists are walked once
  std::vector<String> nodeNames;
  int sections = 0;
};

void readValue(const VrmlSection& section) {
  int kind = section.getKind();
  FUZZ_CHECK((section.getVector() != nullptr) == (kind == VrmlSection::kindVector));
  FUZZ_CHECK((section.getString() != nullptr) == (kind == VrmlSection::kindString));
  FUZZ_CHECK((section.getQuaternion() != nullptr) == (kind == VrmlSection::kindQuaternion));
  FUZZ_CHECK((section.getArray() != nullptr) == (kind == VrmlSection::kindArray));
  if (kind != VrmlSection::kindList) FUZZ_CHECK(section.getList() == nullptr);
  section.getBool();
  section.getFloat();
  section.getInt();
  if (const String* text = section.getString()) text->length();
}

void walk(const VrmlSectionList* list, int depth, TreeWalk& state) {
  // The reader's own nesting limit, plus the root and the node's own list.
  FUZZ_CHECK(depth <= VrmlImport::maxNesting + 2);
  FUZZ_CHECK(state.open.insert(list).second);
  for (int i = 0; i < list->getCount(); ++i) {
    const VrmlSection& section = list->getSection(i);
    ++state.sections;
    readValue(section);
    if (VrmlArray* array = section.getArray()) {
      for (int e = 0; e < array->getCount(); ++e) {
        const VrmlSection& element = array->getElement(e);
        readValue(element);
        FUZZ_CHECK(element.getKind() != VrmlSection::kindList);
      }
    }
    const VrmlSectionList* child = section.getList();
    if (child == nullptr) continue;
    if (section.getName().length() > 0) state.nodeNames.push_back(section.getName());
    FUZZ_CHECK(state.open.count(child) == 0);
    if (state.done.insert(child).second) walk(child, depth + 1, state);
  }
  state.open.erase(list);
}

void convert(VrmlImport& reader) {
  RefPtr<MeshContainer> scene(reader.createMeshContainer());
  FUZZ_CHECK(!scene.isNull());
  if (!scene->link()) return;
  scene->startTimers(0.0);
  for (double t : {0.0, 0.5, 3.0, 1e5}) scene->update(t);
  std::string path = fuzzScratch() + "scene.vyn";
  {
    wFile out(String(path.c_str()), true);
    scene->serialize(out);
    out.close();
    FUZZ_CHECK(!out.isDamaged());
  }
  MeshContainer back(reader.getRenderer());
  wFile in(String(path.c_str()), false);
  back.import(in);
  FUZZ_CHECK(!in.isDamaged());
  FUZZ_CHECK(back.link());
}

// Started on files alone, the target runs each of them once, whole: scenes
// of a real model's size, which fuzzing leaves out.
bool wholeFiles = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzSetUp();
  wholeFiles = fuzzGivenFilesOnly(*argc, *argv);
  fuzzRenderer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!wholeFiles && size > (1 << 20)) return 0;
  fuzzWriteFile(fuzzScratch() + "scene.wrl", data, size);
  VrmlImport reader(&fuzzRenderer());
  reader.loadVrml("scene");
  VrmlSectionList* root = reader.getRoot();
  FUZZ_CHECK(root != nullptr);
  TreeWalk state;
  walk(root, 0, state);
  FUZZ_CHECK(state.sections <= static_cast<int>(size) + 1);
  for (size_t i = 0; i < state.nodeNames.size() && i < 32; ++i) {
    FUZZ_CHECK(reader.getSectionByName(state.nodeNames[i]) != nullptr);
  }
  reader.getSectionByName("no node has this name");
  convert(reader);
  fuzzClearDeviceLog();
  fuzzResetState();
  return 0;
}
