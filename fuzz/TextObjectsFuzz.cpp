// The text objects on any text: reading ends, every object and line it
// keeps was made of the text's tokens (no more objects or lines than there
// are bytes, every text quoted in the file, every object named), and
// nothing is kept from a file without a token.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/ScriptTokenizer.h"
#include "parts/TextObjects.h"
#include "support/FuzzSupport.h"

namespace {

bool holdsAToken(const uint8_t* data, size_t size) {
  ScriptTokenizer tokenizer;
  tokenizer.loadText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  return !tokenizer.atEnd(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  fuzzWriteFile(fuzzScratch() + "texte.txt", data, size);
  TextObjects objects;
  objects.read("texte");
  FUZZ_CHECK(static_cast<size_t>(objects.getObjectCount()) <= size);
  if (!holdsAToken(data, size)) FUZZ_CHECK(objects.getObjectCount() == 0);
  size_t lines = 0;
  for (int o = 0; o < objects.getObjectCount(); ++o) {
    const TextObject& object = *objects.getObject(o);
    // A block starts only where a token is left: never one without a name
    // (but for a token that begins with a zero byte, which ends its text).
    FUZZ_CHECK(object.name.length() > 0 || std::memchr(data, 0, size) != nullptr);
    FUZZ_CHECK(static_cast<size_t>(object.name.length()) <= size);
    FUZZ_CHECK(object.currentLine == 0);
    for (int l = 0; l < object.getLineCount(); ++l) {
      const String& text = object.getLine(l)->text;
      // Only quoted texts are lines (after their opening quote), never the
      // "-empty-" of a missing one.
      FUZZ_CHECK(static_cast<size_t>(text.length()) + 1 <= size);
      ++lines;
    }
  }
  FUZZ_CHECK(lines <= size);
  if (std::memchr(data, '"', size) == nullptr) FUZZ_CHECK(lines == 0);
  fuzzResetState();
  return 0;
}
