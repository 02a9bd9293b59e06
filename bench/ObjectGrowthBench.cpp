// Loading an object as its content grows: the default viewer object
// (viewertest), the effect test's (testscene) and the scripted scene's
// (scriptscene), each written 1, 10 and 100 times over in one file (its
// nodes, names and routes again and again), loaded through RM_Object as a
// part loads it (the VRML file read and parsed, converted, linked, its
// displays built) with the default data's pictures. The loads are warm (one
// process, after a load of the same file); the growth is printed as the
// ratio of 100 (or 10) times the 1x load to the 100x (10x) load, whose goal
// is at most 120 times the 1x time for 100x the content. Then each object
// written over to 100 MB, loaded once in a freshly started process (as a
// user who opens it), against its goal of at most 15 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "ColdPasses.h"

#include "foundation/IniFile.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/HeapPages.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"
#include "support/DefaultData.h"
#include "support/HeadlessRenderer.h"

namespace {

const char* const objects[] = {"viewertest", "testscene", "scriptscene"};
const int growth[] = {1, 10, 100};
constexpr size_t bigFile = 100000000;  // 100 MB
constexpr int bigRounds = 3;

std::string repeatedName(const std::string& object, int times) { return object + "_x" + std::to_string(times); }
std::string bigName(const std::string& object) { return object + "_100mb"; }

// The directory of the repeated files of this run (a cold pass is told
// its parent's).
std::string& repeatedDirectory() {
  static std::string directory =
      (std::filesystem::temp_directory_path() / ("zd-object-growth-" + std::to_string(getpid()))).string() + "/";
  return directory;
}

// The object's file with everything after its header line written `times`
// times, or over until the file holds `bytes`.
void writeRepeated(const std::string& object, const std::string& name, int times, size_t bytes) {
  std::ifstream in(defaultDataPath("data/vrml/" + object + ".wrl"), std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string text = whole.str();
  size_t headerEnd = text.find('\n') + 1;
  std::string body = text.substr(headerEnd);
  if (body.empty() || body.back() != '\n') body += '\n';
  std::ofstream out(repeatedDirectory() + name + ".wrl", std::ios::binary);
  out << text.substr(0, headerEnd);
  size_t written = headerEnd;
  for (int i = 0; i < times || written < bytes; ++i) {
    out << body;
    written += body.size();
  }
}

void writeAllFiles() {
  static bool written = false;
  if (written) return;
  written = true;
  std::filesystem::create_directories(repeatedDirectory());
  for (const char* object : objects) {
    for (int times : growth) writeRepeated(object, repeatedName(object, times), times, 0);
    writeRepeated(object, bigName(object), 0, bigFile);
  }
}

// The default data's settings and pictures, objects from the repeated
// files' directory, and a headless renderer for the resource managers.
struct LoadWorld {
  LoadWorld() {
    sysSetDebugSink([](const std::string&) {}, false);
    iniFile.setString("vrmlPath", repeatedDirectory().c_str());
    renderer = startHeadlessRenderer(64, thirtyTwoBitFormat());
    setResourceManagerRenderer(renderer.get());
  }
  ~LoadWorld() {
    setResourceManagerRenderer(nullptr);
    sysClearDebugSink();
  }
  DefaultDataScope data;
  std::unique_ptr<Renderer> renderer;
};

LoadWorld& world() {
  static LoadWorld made;
  return made;
}

// One load as a part makes it; true for a scene with nodes.
bool load(const std::string& name) {
  RefPtr<MeshContainer> scene = rmObject.getObject(String(name.c_str()));
  return !scene.isNull() && scene->isLinked() && scene->getOneMeshCount() > 0;
}

void warmLoad(benchmark::State& state, const std::string& name) {
  writeAllFiles();
  world();
  if (!load(name)) state.SkipWithError("the object did not load");
  for (auto _ : state) {
    if (!load(name)) state.SkipWithError("the object did not load");
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(repeatedDirectory() + name + ".wrl")) / 1e6;
}

const std::map<std::string, cold::Pass> coldChildPasses = {
    {"load",
     [](const std::vector<std::string>& a, cold::Timer& timer) {
       repeatedDirectory() = a.at(1);
       world();
       timer.start();
       bool loaded = load(a.at(0));
       timer.stop();
       return loaded;
     }},
};

void coldBigLoad(benchmark::State& state, const std::string& object) {
  writeAllFiles();
  std::vector<std::string> sides = {"load " + bigName(object) + " " + repeatedDirectory()};
  cold::report(state, object, "fresh", sides, 0, static_cast<int64_t>(bigFile), bigRounds);
}

std::string warmName(const std::string& object, int times) { return "Load_" + repeatedName(object, times); }
std::string coldName(const std::string& object) { return "ColdLoad_" + bigName(object); }

void registerAll() {
  for (const char* object : objects) {
    for (int times : growth) {
      std::string name = repeatedName(object, times);
      benchmark::RegisterBenchmark(warmName(object, times).c_str(),
                                   [name](benchmark::State& state) { warmLoad(state, name); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0)
          ->Repetitions(3);
    }
    std::string each = object;
    benchmark::RegisterBenchmark(coldName(object).c_str(), [each](benchmark::State& state) { coldBigLoad(state, each); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bigRounds)
        ->ReportAggregatesOnly(true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  sysStartWithHugePageHeap(argv);  // as the player runs; cold passes inherit it
  if (cold::isChild(argc, argv)) return cold::runChild(argc, argv, coldChildPasses);
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-24s %18s %18s %8s\n", "the load's time of", "10x content (1x)", "100x content (1x)", "goal");
  for (const char* object : objects) {
    double one = reporter.seconds(warmName(object, 1));
    double ten = reporter.seconds(warmName(object, 10));
    double hundred = reporter.seconds(warmName(object, 100));
    if (one <= 0 || ten < 0 || hundred < 0) continue;
    std::printf("%-24s %17.1fx %17.1fx %7s %s\n", object, ten / one, hundred / one, "120x",
                hundred / one <= 120.0 ? "met" : "NOT MET");
  }
  std::printf("\n%-34s %10s %10s\n", "a freshly started load of", "seconds", "goal");
  for (const char* object : objects) {
    double seconds = reporter.seconds(coldName(object));
    if (seconds < 0) continue;
    std::printf("%-34s %10.2f %10s %s\n", bigName(object).c_str(), seconds, "15.00", seconds <= 15.0 ? "met" : "NOT MET");
  }
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(repeatedDirectory(), ignored);
  return 0;
}
