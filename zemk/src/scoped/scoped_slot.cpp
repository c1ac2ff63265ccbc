/*
 * Seals a capsule separately for each reader and opens such a slot again. The reader and label
 * determine both the slot id and the wrapping key, so the opening side derives the same key
 * without stored state.
 */
#include <algorithm>

#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "zemk/scoped.hpp"

namespace zemk {
namespace {

constexpr std::uint8_t kVersion = 0x00;

}  // namespace

SlotId scoped_slot_id(ReaderId reader, base::ByteView label) {
  std::array<std::uint8_t, 4> length;
  // The label's length is hashed ahead of the label, fixing where it begins and ends in the input.
  base::store_u32_le(length.data(), static_cast<std::uint32_t>(label.size()));
  return primitives::Blake3()
      .update(base::as_bytes("QORVAT_SCOPED_SLOT_v"))
      .update({&kVersion, 1})
      .update(reader)
      .update(length)
      .update(label)
      .finalize();
}

base::Secret<32> scoped_slot_keys(ReaderId reader, base::ByteView label) {
  const SlotId id = scoped_slot_id(reader, label);
  base::Secret<32> key;
  // A different tag from the one in scoped_slot_id separates the secret key from the id stored in
  // the slot.
  primitives::Blake3()
      .update(base::as_bytes("QORVAT_SCOPED_WRAP_v"))
      .update({&kVersion, 1})
      .update(reader)
      .update(id)
      .finalize(key.span());
  return key;
}

std::expected<ScopedSlot, std::string> seal_scoped_slot(ReaderId reader, base::ByteView label,
                                                        ReaderCapsule capsule) {
  const base::Secret<32> wrap = scoped_slot_keys(reader, label);
  std::array<std::uint8_t, kSlotNonceSize> nonce;
  // The wrapping key repeats for the same reader and label, so each seal needs a fresh nonce.
  primitives::random_bytes(nonce);
  ScopedSlot slot;
  if (!primitives::seal_box_into(wrap.span(), nonce, capsule, {}, slot.sealed)) {
    return std::unexpected("scoped: slot seal failed");
  }
  slot.id = scoped_slot_id(reader, label);
  return slot;
}

std::expected<std::vector<ScopedSlot>, std::string> seal_scoped_slots(
    std::span<const std::array<std::uint8_t, 32>> readers, base::ByteView label,
    ReaderCapsule capsule) {
  std::vector<ScopedSlot> slots;
  slots.reserve(readers.size());
  for (const auto& reader : readers) {
    auto slot = seal_scoped_slot(reader, label, capsule);
    // One failure discards the whole batch. Otherwise slots follow the order of the readers, and
    // no readers gives an empty list.
    if (!slot) return std::unexpected(slot.error());
    slots.push_back(*slot);
  }
  return slots;
}

std::expected<base::Secret<kCapsuleSize>, std::string> open_scoped_slot(ReaderId reader,
                                                                        base::ByteView label,
                                                                        base::ByteView sealed) {
  // A wrong size and a failed opening return the same text, so the caller learns only that the
  // slot did not open.
  if (sealed.size() != kSealedSlotSize) return std::unexpected("scoped: slot does not open");
  const base::Secret<32> wrap = scoped_slot_keys(reader, label);
  base::Secret<kCapsuleSize> capsule;
  if (!primitives::open_box_into(wrap.span(), sealed, {}, capsule.span())) {
    return std::unexpected("scoped: slot does not open");
  }
  return capsule;
}

}  // namespace zemk
