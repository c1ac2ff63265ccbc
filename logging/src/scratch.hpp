#pragma once
// Byte buffers a thread keeps between records, so building one allocates nothing.
// A record begun while the thread's buffer is in use (a failure inside the logger
// that logs again) gets a fresh buffer instead.

#include <cstddef>

#include "base/bytes.hpp"

namespace logging::detail {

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
    if (slot_->bytes.capacity() > kKeptCapacity) base::Bytes().swap(slot_->bytes);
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
