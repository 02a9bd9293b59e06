#pragma once
// The main of a benchmark that prints a table after its run: the modes start
// headless (SDL's offscreen video and dummy audio, no message boxes, unless
// the environment says otherwise), Google Benchmark runs, then `report`.
#include <benchmark/benchmark.h>

#include <cstdlib>

inline int runHeadlessBenchmarks(int argc, char** argv, void (*report)()) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ZD_NO_MESSAGE_BOXES", "1", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  return 0;
}
