/*
 * Encodes root records into sealed blocks, judges a block read from a root slot, and moves the
 * spine ring to its next band. One rule table serves both writing and reading, so the two agree on
 * field names and codecs. Rotation builds the successor in memory and changes the caller's root
 * and the ring's base only once the successor is written.
 */
#include "root_record.hpp"

#include "base/format.hpp"
#include "geometry.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {

namespace {

using qxd::FieldNeed;
using qxd::field_rule;

constexpr qxd::FieldRule<RootRecord> kRootRules[] = {
    field_rule<&RootRecord::gen, BlockUnsignedCodec>("gen", FieldNeed::required),
    field_rule<&RootRecord::prev, BlockHashCodec>("prev", FieldNeed::required),
    field_rule<&RootRecord::ring, RingExponentCodec>("ring", FieldNeed::required),
    field_rule<&RootRecord::at, BlockUnsignedCodec>("at", FieldNeed::required),
    field_rule<&RootRecord::was, BlockUnsignedCodec>("was", FieldNeed::required),
    field_rule<&RootRecord::since, BlockUnsignedCodec>("since", FieldNeed::required),
    field_rule<&RootRecord::band, BlockUnsignedCodec>("band", FieldNeed::required),
    field_rule<&RootRecord::stay, BlockUnsignedCodec>("stay", FieldNeed::required),
    field_rule<&RootRecord::time, BlockTimeCodec>("time", FieldNeed::required),
};

std::string root_fault(const qxd::RecordFault& f) { return header_block_fault("root: ", f); }

// A damaged value refuses the block before an absent field is looked for.
constexpr qxd::RecordTable<RootRecord> kRootTable{kRootRules, &root_fault, true};

}  // namespace

Block RootRecord::encode() const {
  Block out;
  BlockWriter w(out, kSchemaRoot);
  write_block_record(kRootTable, *this, w);
  w.seal_in_place();
  return out;
}

std::expected<RootRecord, std::string> read_root_slot(const Block& block, std::uint64_t slot) {
  auto cursor = open_header_block(block, kSchemaRoot);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  RootRecord root;
  if (auto ok = read_block_record(kRootTable, block, *cursor, root); !ok) return std::unexpected(std::move(ok.error()));
  if (root.ring < kMinRing || root.ring > kMaxRing) {
    return std::unexpected(base::format("root: insane ring exponent {}", static_cast<unsigned>(root.ring)));
  }
  // The gen alone decides the slot, so an intact record that lies in another slot is refused.
  if (root_slot(root.gen) != slot) return std::unexpected("root: record in the wrong slot");
  return root;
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
  // The band index wraps: with 4 root slots, 256 slots a band and 3 bands, at 516 gives (512 / 256
  // + 1) % 3 = 0, the first band again.
  const std::uint64_t next = band_base((((at - kRootSlots) / slots) + 1) % r.band, e);

  // Blanking comes before the record that names the band, so that record never points at spines
  // left from an earlier lap.
  if (auto w = ring.mirror().blank_run(next, slots); !w) return w;
  RootRecord fresh{};
  fresh.gen = r.gen + 1;
  // Encoding the old record again yields its seal without a read, because equal records encode to
  // equal blocks.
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
  // The head stays, so the next append still chains to the spine in the old band; the remembered
  // plow limits are dropped.
  ring.set_base(next);
  return {};
}

}  // namespace belmistrad
