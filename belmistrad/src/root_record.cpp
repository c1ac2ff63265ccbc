#include "root_record.hpp"

#include "base/format.hpp"
#include "geometry.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {

Block RootRecord::encode() const {
  Block out;
  BlockWriter w(out, kSchemaRoot);
  w.field("gen", unsigned_value(gen));
  w.field("prev", hash_value(prev));
  w.field("ring", unsigned_value(ring));
  w.field("at", unsigned_value(at));
  w.field("was", unsigned_value(was));
  w.field("since", unsigned_value(since));
  w.field("band", unsigned_value(band));
  w.field("stay", unsigned_value(stay));
  w.field("time", time_value(time));
  w.seal_in_place();
  return out;
}

std::expected<RootRecord, std::string> read_root_slot(const Block& block, std::uint64_t slot) {
  auto cursor = open_header_block(block, kSchemaRoot);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  std::optional<std::uint64_t> gen, ring, at, was, since, band, stay;
  std::optional<Seal> prev;
  std::optional<std::int64_t> time;
  std::size_t pos = *cursor;
  for (;;) {
    auto field = next_field(block, pos);
    if (!field) {
      if (field.error().fault == FieldError::Fault::BadName) {
        return std::unexpected("expected field name");
      }
      return std::unexpected(base::format("qxd parse: {}", field.error().parse_text));
    }
    if (!*field) break;
    const std::string& name = (*field)->name;
    const qxd::QxdType& value = (*field)->value;
    if (name == "prev") {
      if (const base::Bytes* h = hash_of(value)) {
        if (h->size() != 32) return std::unexpected(base::format("hash length {} != 32", h->size()));
        prev = to_seal(*h);
      }
    } else if (name == "time") {
      if (auto t = time_of(value)) time = t;
    } else {
      std::optional<std::uint64_t>* target = name == "gen"     ? &gen
                                             : name == "ring"  ? &ring
                                             : name == "at"    ? &at
                                             : name == "was"   ? &was
                                             : name == "since" ? &since
                                             : name == "band"  ? &band
                                             : name == "stay"  ? &stay
                                                               : nullptr;
      if (target) {
        if (auto n = unsigned_of(value)) *target = n;
      }
    }
  }
  if (!gen) return std::unexpected("root: missing gen");
  if (!prev) return std::unexpected("root: missing prev");
  if (!ring) return std::unexpected("root: missing ring");
  if (!at) return std::unexpected("root: missing at");
  if (!was) return std::unexpected("root: missing was");
  if (!since) return std::unexpected("root: missing since");
  if (!band) return std::unexpected("root: missing band");
  if (!stay) return std::unexpected("root: missing stay");
  if (!time) return std::unexpected("root: missing time");
  if (*ring < kMinRing || *ring > kMaxRing) {
    return std::unexpected(base::format("root: insane ring exponent {}", *ring));
  }
  if (root_slot(*gen) != slot) return std::unexpected("root: record in the wrong slot");
  return RootRecord{*gen, *prev, static_cast<std::uint8_t>(*ring), *at, *was, *since, *band,
                    *stay, *time};
}

VaultResult<void> rotate_band(std::optional<RootRecord>& root, SpineRing& ring, std::int64_t now) {
  if (!root) return {};
  const RootRecord& r = *root;
  const std::uint8_t e = r.ring;
  const std::uint64_t slots = ring_slots(e);
  const std::uint64_t at = ring.base();
  // A root without bands, or a ring outside the bands, leaves no next band.
  if (r.band == 0) return std::unexpected(VaultError::corrupt("root record has no spine bands"));
  if (at < kRootSlots) return std::unexpected(VaultError::corrupt("spine band before the bands"));
  const std::uint64_t next = band_base((((at - kRootSlots) / slots) + 1) % r.band, e);

  if (auto w = ring.mirror().blank_run(next, slots); !w) return w;
  RootRecord fresh{};
  fresh.gen = r.gen + 1;
  fresh.prev = written_seal(r.encode());
  fresh.ring = e;
  fresh.at = next;
  fresh.was = at;
  fresh.since = ring.head() ? ring.head()->gen + 1 : 1;
  fresh.band = r.band;
  fresh.stay = r.stay;
  fresh.time = now;
  if (auto w = ring.mirror().write_block(root_slot(fresh.gen), fresh.encode()); !w) return w;
  root = fresh;
  ring.set_base(next);
  return {};
}

}  // namespace belmistrad
