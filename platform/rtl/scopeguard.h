// Undo on leaving a scope, however it is left.
//
//   ScopeExit done([&] { busy_ = false; });     // runs the action
//   ValueRestorer keep(depth_);                 // puts the value back
//
// Only for undo steps that cannot fail (a flag, a counter, a saved value): a
// guard's destructor runs while an exception unwinds, where a second
// exception would end the program. An undo step that may raise, or that
// differs between success and failure, keeps its try/catch.
#pragma once

#include <type_traits>
#include <utility>

namespace qel {

template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

template <typename T>
class [[nodiscard]] ValueRestorer {
 public:
  explicit ValueRestorer(T& target) : target_(target), saved_(target) {}
  // Saves the current value and sets a new one for the scope.
  ValueRestorer(T& target, std::type_identity_t<T> value) : target_(target), saved_(std::move(target)) {
    target_ = std::move(value);
  }
  ValueRestorer(const ValueRestorer&) = delete;
  ValueRestorer& operator=(const ValueRestorer&) = delete;
  ~ValueRestorer() { target_ = std::move(saved_); }

 private:
  T& target_;
  T saved_;
};

}  // namespace qel
