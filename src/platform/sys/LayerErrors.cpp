#include "platform/sys/LayerErrors.h"

#include <mutex>

namespace {

// An error met every frame fills no memory: the first ones say what it is.
constexpr size_t kKept = 32;

struct Record {
  std::mutex lock;
  std::vector<std::string> errors;
  size_t dropped = 0;
};

Record& record() {
  static Record kept;
  return kept;
}

}  // namespace

void sysRecordLayerError(const std::string& text) {
  Record& r = record();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.errors.size() < kKept) {
    r.errors.push_back(text);
  } else {
    ++r.dropped;
  }
}

std::vector<std::string> sysTakeLayerErrors() {
  Record& r = record();
  std::lock_guard<std::mutex> hold(r.lock);
  std::vector<std::string> taken;
  taken.swap(r.errors);
  if (r.dropped > 0) taken.push_back("and " + std::to_string(r.dropped) + " more");
  r.dropped = 0;
  return taken;
}
