#pragma once
// A destructive action's arm: its first press arms it, the second press of the
// same widget runs it. No timeout: the arm stays until it is used, replaced or
// disarmed.

#include <optional>

namespace qorvat::ui {

// A destructive press waiting for its second tap: one value per arm, a bool arm
// or the device an arm names.
template <class T>
struct TwoTapArm {
  std::optional<T> armed;

  // The first press arms for `what`; a press for the armed value disarms and
  // answers true (the action runs); a press for another value re-arms for it.
  bool press(const T& what) {
    if (armed && *armed == what) {
      armed.reset();
      return true;
    }
    armed = what;
    return false;
  }
  bool is_armed() const noexcept { return armed.has_value(); }
  bool is_armed_for(const T& what) const { return armed && *armed == what; }
  void disarm() noexcept { armed.reset(); }
};
// A bool arm: armed or not.
struct Tap {
  friend bool operator==(Tap, Tap) = default;
};
using BoolArm = TwoTapArm<Tap>;

}  // namespace qorvat::ui
