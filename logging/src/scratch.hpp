#pragma once
// Byte buffers a thread keeps between records, so building one allocates nothing.
// A record begun while the thread's buffer is in use (a failure inside the logger
// that logs again) gets a fresh buffer instead.

#include <cstddef>

#include "base/bytes.hpp"

namespace logging::detail {

// Empties `v`, keeping its storage unless it grew past `keep` elements.
template <class Vector>
void clear_keeping(Vector& v, std::size_t keep) {
  if (v.capacity() > keep) {
    Vector().swap(v);
  } else {
    v.clear();
  }
}

struct ScratchSlot {
  base::Bytes bytes;
  bool busy = false;
};

class Scratch {
 public:
  // A buffer past this size (a burst of long messages) is let go after use.
  static constexpr std::size_t kKeptCapacity = 65'536;

  explicit Scratch(ScratchSlot& slot) : slot_(slot.busy ? nullptr : &slot) {
    if (slot_ != nullptr) {
      slot_->busy = true;
      slot_->bytes.clear();
    }
  }
  ~Scratch() {
    if (slot_ == nullptr) return;
    clear_keeping(slot_->bytes, kKeptCapacity);
    slot_->busy = false;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  base::Bytes& bytes() { return slot_ != nullptr ? slot_->bytes : own_; }

 private:
  ScratchSlot* slot_;
  base::Bytes own_;
};

}  // namespace logging::detail
