#include "spine.hpp"

#include "base/format.hpp"
#include "geometry.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {
namespace {

InvalidSlot invalid(std::string reason) { return InvalidSlot{std::move(reason)}; }

// A 32-byte hp value; another length refuses the block, another kind is ignored.
std::expected<void, std::string> take_hash(const qxd::QxdType& value, std::optional<Seal>& out) {
  const base::Bytes* h = hash_of(value);
  if (!h) return {};
  if (h->size() != 32) return std::unexpected(base::format("hash length {} != 32", h->size()));
  out = to_seal(*h);
  return {};
}

}  // namespace

Block SpineBlock::encode() const {
  Block out;
  BlockWriter w(out, kSchemaSpine);
  w.field("gen", unsigned_value(gen));
  w.field("prev", hash_value(prev));
  w.field("ring", unsigned_value(ring));
  w.field("tract", unsigned_value(tract));
  w.field("hamt", hash_value(hamt));
  w.field("hamtat", unsigned_value(hamtat));
  w.field("plow", unsigned_value(plow));
  w.field("live", unsigned_value(live));
  w.field("time", time_value(time));
  if (reap) w.field("reap", unsigned_value(*reap));
  if (keys) w.field("keys", unsigned_value(*keys));
  w.seal_in_place();
  return out;
}

Seal spine_hash(const SpineBlock& spine) { return written_seal(spine.encode()); }

SpineSlot read_spine_slot(const Block& block, std::uint64_t slot, bool check_ring,
                          std::uint8_t expected_ring) {
  if (is_blank(block)) return BlankSlot{};
  auto cursor = open_header_block(block, kSchemaSpine);
  if (!cursor) return invalid(std::move(cursor.error()));

  std::optional<std::uint64_t> gen, ring, tract, hamtat, plow, live, reap, keys;
  std::optional<Seal> prev, hamt;
  std::optional<std::int64_t> time;
  std::size_t at = *cursor;
  for (;;) {
    auto field = next_field(block, at);
    if (!field) {
      if (field.error().fault == FieldError::Fault::BadName) return invalid("expected field name");
      return invalid(base::format("qxd parse: {}", field.error().parse_text));
    }
    if (!*field) break;
    const std::string& name = (*field)->name;
    const qxd::QxdType& value = (*field)->value;
    if (name == "prev" || name == "hamt") {
      if (auto r = take_hash(value, name == "prev" ? prev : hamt); !r) return invalid(r.error());
    } else if (name == "time") {
      if (auto t = time_of(value)) time = t;
    } else {
      std::optional<std::uint64_t>* target = name == "gen"      ? &gen
                                             : name == "ring"   ? &ring
                                             : name == "tract"  ? &tract
                                             : name == "hamtat" ? &hamtat
                                             : name == "plow"   ? &plow
                                             : name == "live"   ? &live
                                             : name == "reap"   ? &reap
                                             : name == "keys"   ? &keys
                                                                : nullptr;
      if (target) {
        if (auto n = unsigned_of(value)) *target = n;
      }
    }
  }
  if (!gen) return invalid("missing gen");
  if (!prev) return invalid("missing prev");
  if (!ring) return invalid("missing ring");
  if (!tract) return invalid("missing tract");
  if (!hamt) return invalid("missing hamt");
  if (!hamtat) return invalid("missing hamtat");
  if (!plow) return invalid("missing plow");
  if (!live) return invalid("missing live");
  if (!time) return invalid("missing time");
  // The open times its own commits a second or two after the head's.
  if (*time > kLatestSpineTime) return invalid("time cannot advance");
  if (*ring < kMinRing || *ring > kMaxRing) {
    return invalid(base::format("insane ring exponent {}", *ring));
  }
  const auto exponent = static_cast<std::uint8_t>(*ring);
  if (check_ring && exponent != expected_ring) return invalid("ring exponent mismatch");
  if (spine_slot(*gen, exponent) != slot) return invalid("spine in the wrong slot");
  return SpineBlock{*gen, *prev, exponent, *tract, *hamt, *hamtat, *plow, *live, *time, reap, keys};
}

VaultResult<void> SpineRing::append(const SpineBlock& spine) {
  if (!head_) {
    if (spine.gen != 0) {
      return std::unexpected(
          VaultError::corrupt(base::format("genesis must be gen 0, got {}", spine.gen)));
    }
    if (spine.prev != Seal{}) {
      return std::unexpected(VaultError::corrupt("genesis prev_hash must be zeros"));
    }
  } else {
    if (spine.gen != head_->gen + 1) {
      return std::unexpected(VaultError::corrupt(
          base::format("append gen {} after head {}", spine.gen, head_->gen)));
    }
    if (spine.prev != spine_hash(*head_)) {
      return std::unexpected(VaultError::corrupt("prev_hash does not chain to head"));
    }
  }
  if (spine.ring != ring_) {
    return std::unexpected(VaultError::corrupt("entry geometry does not match ring"));
  }
  const std::uint64_t slot = spine_slot(spine.gen, ring_);
  // Both files at once: a crash that tears the slot on both leaves the
  // previous spine the head, which names only blocks still in place.
  if (auto r = mirror_.write_block_side_by_side(base_ + slot, spine.encode()); !r) return r;
  head_slot_ = slot;
  head_ = spine;
  if (appended_.size() == 4) appended_.erase(appended_.begin());
  appended_.emplace_back(spine.gen, plow_limit(spine));
  return {};
}

}  // namespace belmistrad
