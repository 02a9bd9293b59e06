// The timing script on any text: reading ends, every event it keeps has a
// known type and was made of at least two of the text's tokens, and reading
// the same file again gives the same events.
#include <cstdint>
#include <string>

#include "parts/TimingScriptFile.h"
#include "support/FuzzSupport.h"

namespace {

bool sameEvent(const TimeStamp& a, const TimeStamp& b) {
  return a.type == b.type && a.cameraName == b.cameraName && a.meshName == b.meshName &&
         (a.time == b.time || (a.time != a.time && b.time != b.time));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  fuzzWriteFile(fuzzScratch() + "script.txt", data, size);
  TimingScriptFile script;
  script.read("script");
  FUZZ_CHECK(static_cast<size_t>(script.getEventCount()) <= size / 2);
  FUZZ_CHECK(script.nextIndex == 0);
  for (int i = 0; i < script.getEventCount(); ++i) {
    const TimeStamp& event = *script.getEvent(i);
    FUZZ_CHECK(event.type >= TimeStamp::switchCamera && event.type <= TimeStamp::endShow);
    FUZZ_CHECK(static_cast<size_t>(event.cameraName.length()) <= size);
    FUZZ_CHECK(static_cast<size_t>(event.meshName.length()) <= size);
  }
  TimingScriptFile again;
  again.read("script");
  FUZZ_CHECK(again.getEventCount() == script.getEventCount());
  for (int i = 0; i < script.getEventCount(); ++i) FUZZ_CHECK(sameEvent(*script.getEvent(i), *again.getEvent(i)));
  fuzzResetState();
  return 0;
}
