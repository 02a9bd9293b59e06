#pragma once
// KeptState: what a drawing done ahead of time may step, written down before
// it and put back after it, so that the show goes on as if it had not been
// drawn. Plain fields are copied byte for byte; anything else registers an
// action that sets it back. Restoring runs the actions in the reverse order
// of keeping, so a later entry may rely on the earlier ones being back.
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

class KeptState {
 public:
  KeptState() = default;
  KeptState(const KeptState&) = delete;
  KeptState& operator=(const KeptState&) = delete;
  ~KeptState() { restore(); }

  template <class T>
  void keep(T& field) {
    static_assert(std::is_trivially_copyable<T>::value, "only plain fields are copied");
    T saved;
    std::memcpy(&saved, &field, sizeof(T));
    onRestore([&field, saved] { std::memcpy(&field, &saved, sizeof(T)); });
  }
  void onRestore(std::function<void()> action) { actions.push_back(std::move(action)); }

  // Puts everything back; a second call does nothing.
  void restore() {
    for (auto at = actions.rbegin(); at != actions.rend(); ++at) (*at)();
    actions.clear();
  }

 private:
  std::vector<std::function<void()>> actions;
};
