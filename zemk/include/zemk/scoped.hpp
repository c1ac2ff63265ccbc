#pragma once
// Scoped slot keys: per reader of a scoped publication, a slot id derived from the
// reader's 32-byte identifier and a label, and a 104-byte sealed slot carrying the
// 64-byte reader capsule under a wrap key derived the same way.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/seal_box.hpp"

namespace zemk {

inline constexpr std::size_t kCapsuleSize = 64;
inline constexpr std::size_t kSlotNonceSize = primitives::kSealNonceSize;
// The nonce, the sealed capsule, its 16-byte tag.
inline constexpr std::size_t kSealedSlotSize = kCapsuleSize + primitives::kSealOverhead;

using SlotId = std::array<std::uint8_t, 32>;
using ReaderId = std::span<const std::uint8_t, 32>;
using ReaderCapsule = std::span<const std::uint8_t, kCapsuleSize>;
using SealedSlot = std::array<std::uint8_t, kSealedSlotSize>;

SlotId scoped_slot_id(ReaderId reader, base::ByteView label);
base::Secret<32> scoped_slot_keys(ReaderId reader, base::ByteView label);

struct ScopedSlot {
  SealedSlot sealed;
  SlotId id;
};

// The capsule sealed for one reader (XChaCha20-Poly1305 under the wrap key, a fresh
// random nonce written at the front of the slot, no associated data), with its slot
// id. The wrap key stays the same for a reader and label, so every slot has its own
// nonce.
// Error: "scoped: slot seal failed".
std::expected<ScopedSlot, std::string> seal_scoped_slot(ReaderId reader, base::ByteView label,
                                                        ReaderCapsule capsule);

// One slot per reader, in list order; the first failure ends it with no slots.
std::expected<std::vector<ScopedSlot>, std::string> seal_scoped_slots(
    std::span<const std::array<std::uint8_t, 32>> readers, base::ByteView label,
    ReaderCapsule capsule);

// The reader's side: the capsule, or "scoped: slot does not open" when the slot is
// not for this reader and label or was altered.
std::expected<base::Secret<kCapsuleSize>, std::string> open_scoped_slot(ReaderId reader,
                                                                        base::ByteView label,
                                                                        base::ByteView sealed);

}  // namespace zemk
