// Open, format and repair open.

#include <algorithm>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "open_order.hpp"
#include "geometry.hpp"
#include "frame.hpp"

namespace belmistrad {
namespace {

constexpr std::uint64_t kLegacyProbe = 16;

// Blocks of the shortest present device; 0 when none is present.
std::uint64_t shortest_device(Mirror& mirror) {
  BlockDevice* p = mirror.primary();
  BlockDevice* s = mirror.secondary();
  if (p && s) return std::min(p->length_blocks(), s->length_blocks());
  if (p) return p->length_blocks();
  if (s) return s->length_blocks();
  return 0;
}

// The files of a pair have one length: a shorter one was cut, and its missing
// blocks are brought back as blank blocks, which reads take from the other.
VaultResult<void> equalize_lengths(Mirror& mirror) {
  BlockDevice* p = mirror.primary();
  BlockDevice* s = mirror.secondary();
  if (!p || !s || p->length_blocks() == s->length_blocks()) return {};
  return mirror.extend(std::max(p->length_blocks(), s->length_blocks()));
}

// A banded vault whose only root record (gen 0, in slot 0) is damaged on
// both files: the engine's format puts the first band at block 4 and the
// tract behind kFormatBands bands. Taken only when that band holds a head
// whose index root is sealed as the head names it at that tract start (on
// either file); the record is then written again. Without such a head the
// mirror comes back unopened.
VaultResult<std::variant<VaultCore, Mirror>> open_young(Mirror mirror, RepairReport* report,
                                                        OpenMode mode) {
  using Opened = std::variant<VaultCore, Mirror>;
  const std::uint64_t start = banded_tract_start(kFormatBands, kDefaultRing);
  if (shortest_device(mirror) <= start) return Opened{std::move(mirror)};
  RootRecord root = format_root();
  auto ring = SpineRing::open(std::move(mirror), kDefaultRing, root.at);
  if (!ring) return std::unexpected(ring.error());
  if (!ring->head()) return Opened{std::move(ring->mirror())};
  const SpineBlock head = *ring->head();
  if (head.hamt != Seal{}) {
    const StoredPtr top{head.hamtat, head.hamt};
    auto sealed = [&](BlockDevice* device) {
      if (!device) return false;
      auto block = read_tract_block(device, start, head.tract, top);
      return block && block->has_value();
    };
    Mirror& m = ring->mirror();
    if (!sealed(m.primary()) && !sealed(m.secondary())) return Opened{std::move(m)};
  }
  root.time = head.time;
  auto vault = VaultCore::open(std::move(*ring), start, root, report, mode);
  if (!vault) return std::unexpected(vault.error());
  // A failed write leaves the record to be rebuilt at the next open.
  (void)vault->mirror().write_block(root_slot(root.gen), root.encode());
  if (report) report->root_rebuilt = true;
  if (vault->settled()) vault->mirror().report_repairs();
  return Opened{std::move(*vault)};
}

// Writes the root record into its slot on a file whose slot holds anything
// else (a damaged block, an older record); gives whether a file was written.
bool mend_root_slot(Mirror& mirror, const RootRecord& root) {
  const std::uint64_t slot = root_slot(root.gen);
  bool mended = false;
  for (VaultFile file : {VaultFile::primary, VaultFile::secondary}) {
    BlockDevice* device = file == VaultFile::primary ? mirror.primary() : mirror.secondary();
    if (!device || slot >= device->length_blocks()) continue;
    auto held = device->read_block(slot);
    if (!held) continue;
    auto record = read_root_slot(*held, slot);
    if (record && *record == root) continue;
    Block scratch;
    if (device->write_verified(slot, root.encode(), scratch)) {
      mended = true;
      mirror.count_repair(file, RepairedBlock::root);
    }
  }
  return mended;
}

}  // namespace

RootRecord format_root() {
  RootRecord root;
  root.ring = kDefaultRing;
  root.at = band_base(0, kDefaultRing);
  root.was = root.at;
  root.band = kFormatBands;
  root.stay = kFormatStay;
  return root;
}

VaultResult<std::vector<RootRecord>> read_roots(BlockDevice& device) {
  std::vector<RootRecord> roots;
  const std::uint64_t slots = std::min<std::uint64_t>(kRootSlots, device.length_blocks());
  for (std::uint64_t s = 0; s < slots; ++s) {
    auto block = device.read_block(s);
    if (!block) return std::unexpected(block.error());
    auto record = read_root_slot(*block, s);
    if (record && record->ring == kDefaultRing) roots.push_back(std::move(*record));
  }
  return roots;
}

VaultResult<std::optional<RootRecord>> read_root(BlockDevice& device) {
  auto roots = read_roots(device);
  if (!roots) return std::unexpected(roots.error());
  std::optional<RootRecord> best;
  for (RootRecord& r : *roots) {
    if (!best || r.gen > best->gen) best = std::move(r);
  }
  return best;
}

VaultResult<std::optional<RootRecord>> newest_root(BlockDevice* a, BlockDevice* b) {
  std::optional<RootRecord> best;
  for (BlockDevice* device : {a, b}) {
    if (!device) continue;
    auto r = read_root(*device);
    if (!r) return std::unexpected(r.error());
    if (*r && (!best || (*r)->gen > best->gen)) best = std::move(*r);
  }
  return best;
}

VaultResult<std::optional<std::uint8_t>> find_legacy_ring(Mirror& mirror) {
  BlockDevice* device = mirror.read_device();
  if (!device) return std::optional<std::uint8_t>{};
  const std::uint64_t n = std::min(kLegacyProbe, shortest_device(mirror));
  for (std::uint64_t i = 0; i < n; ++i) {
    auto block = device->read_block(i);
    if (!block) return std::unexpected(block.error());
    auto slot = read_spine_slot(*block, i, true, kDefaultRing);
    if (auto* spine = std::get_if<SpineBlock>(&slot)) return std::optional{spine->ring};
  }
  return std::optional<std::uint8_t>{};
}

bool is_spine_or_root(const Block& block) {
  return open_header_block(block, kSchemaSpine).has_value() ||
         open_header_block(block, kSchemaRoot).has_value();
}

std::string short_hex(const Seal& value) {
  return base::to_hex(base::ByteView(value.data(), 8));
}

VaultResult<std::variant<VaultCore, Mirror>> open_core(Mirror mirror, RepairReport* report,
                                                      OpenMode mode) {
  using Opened = std::variant<VaultCore, Mirror>;
  if (auto r = equalize_lengths(mirror); !r) return std::unexpected(r.error());
  auto newest = newest_root(mirror.primary(), mirror.secondary());
  if (!newest) return std::unexpected(newest.error());
  std::optional<RootRecord> root = std::move(*newest);
  if (root) {
    if (root->band == 0) return std::unexpected(VaultError::corrupt("root record has no spine bands"));
    if (root->band > (UINT64_MAX - kRootSlots) >> root->ring) {
      return std::unexpected(VaultError::corrupt("root record names more bands than a file can hold"));
    }
    auto ring = SpineRing::open(std::move(mirror), root->ring, root->at);
    if (!ring) return std::unexpected(ring.error());
    if (!ring->head() && root->was != root->at) {
      ring = SpineRing::open(std::move(ring->mirror()), root->ring, root->was);
      if (!ring) return std::unexpected(ring.error());
    }
    // A root record without a spine in either band is a format that was cut
    // off: nothing bootstraps.
    if (!ring->head()) return Opened{std::move(ring->mirror())};
    auto vault = VaultCore::open(std::move(*ring), banded_tract_start(root->band, root->ring), root,
                             report, mode);
    if (!vault) return std::unexpected(vault.error());
    if (mend_root_slot(vault->mirror(), *root) && report) report->root_mended = true;
    // A deferred open tells its repairs once the index is read.
    if (vault->settled()) vault->mirror().report_repairs();
    return Opened{std::move(*vault)};
  }
  auto exponent = find_legacy_ring(mirror);
  if (!exponent) return std::unexpected(exponent.error());
  if (!*exponent) return open_young(std::move(mirror), report, mode);
  const std::uint8_t e = **exponent;
  auto ring = SpineRing::open(std::move(mirror), e, 0);
  if (!ring) return std::unexpected(ring.error());
  auto vault = VaultCore::open(std::move(*ring), legacy_tract_start(e), std::nullopt, report, mode);
  if (!vault) return std::unexpected(vault.error());
  if (vault->settled()) vault->mirror().report_repairs();
  return Opened{std::move(*vault)};
}

namespace {

// Whether every slot of the band has held a spine up to the head.
bool ring_wrapped(const SpineRing& ring, std::uint64_t first_gen) {
  const std::uint64_t gen = ring.head()->gen;
  return gen >= first_gen && gen - first_gen + 1 >= ring_slots(ring.ring());
}

// Whether the slot after the head shows that a newer spine was written there:
// it holds something that is no spine, or, once every slot of the band has
// been written, nothing or a spine of another lap than the one before.

bool newer_spine_lost(const SpineRing& ring, std::uint64_t first_gen) {
  const SpineBlock& head = *ring.head();
  const SlotSeen& next = ring.after_head();
  if (next.kind == SlotSeen::Kind::invalid) return true;
  if (!ring_wrapped(ring, first_gen)) return false;
  return next.kind == SlotSeen::Kind::blank || next.gen + ring_slots(ring.ring()) != head.gen + 1;
}

}  // namespace

namespace {

// Seals of the tract blocks from plow `from` up to `plow`, each taken from
// `first` where it is sealed there, else from `second`; none for a block
// sealed on neither.
std::vector<Seal> appended_seals(BlockDevice* first, BlockDevice* second,
                                 std::uint64_t tract_start, std::uint64_t tract_length,
                                 std::uint64_t from, std::uint64_t plow) {
  std::vector<Seal> seals;
  seals.reserve(static_cast<std::size_t>(plow - from));
  for (std::uint64_t p = from; p < plow; ++p) {
    const std::uint64_t pos = p % tract_length;
    std::optional<Seal> seal;
    for (BlockDevice* device : {first, second}) {
      if (!device || seal) continue;
      auto raw = read_tract_raw(device, tract_start, tract_length, pos);
      if (raw) seal = seal_of_block(*raw);
    }
    seals.push_back(seal.value_or(Seal{}));
  }
  return seals;
}

// Whether one file holds every block a spine that went out with its blocks
// names by digest (a spine without a digest is taken as it is).
bool holds_appended(Mirror& mirror, std::uint64_t tract_start, const SpineBlock& head) {
  if (!head.appended || !head.from) return true;
  const std::uint64_t from = *head.from;
  if (from > head.plow || head.plow - from > head.tract) return false;
  BlockDevice* p = mirror.primary();
  BlockDevice* s = mirror.secondary();
  for (auto [first, second] : {std::pair{p, s}, std::pair{s, p}}) {
    if (!first && !second) continue;
    if (appended_digest(appended_seals(first, second, tract_start, head.tract, from, head.plow)) ==
        *head.appended) {
      return true;
    }
    if (!first || !second) break;
  }
  return false;
}

}  // namespace

VaultResult<VaultCore> VaultCore::open(SpineRing ring, std::uint64_t tract_start,
                               std::optional<RootRecord> root, RepairReport* report,
                               OpenMode mode) {
  if (!ring.head()) {
    return std::unexpected(VaultError::corrupt("bootstrap found entries but head search found none"));
  }
  // A head whose blocks neither file holds whole did not land whole: a
  // commit cut off in its syncs (never acknowledged), or one that returned
  // and whose blocks were damaged on both files since. Nothing on the files
  // tells the two apart, so the spine before it is the head (no part of
  // that commit is seen) and the values the commit wrote count as lost.
  std::optional<SpineBlock> passed;
  if (ring.head()->tract != 0 && tract_start <= UINT64_MAX - ring.head()->tract &&
      !holds_appended(ring.mirror(), tract_start, *ring.head())) {
    const SpineBlock cut = *ring.head();
    if (cut.gen > 0) {
      const std::uint64_t slot = spine_slot(cut.gen - 1, ring.ring());
      auto before = ring.read_slot(slot);
      if (!before) return std::unexpected(before.error());
      auto* spine = std::get_if<SpineBlock>(&*before);
      if (spine && spine->gen + 1 == cut.gen && spine_hash(*spine) == cut.prev) {
        ring.set_head(slot, *spine);
        passed = cut;
      }
    }
  }
  const SpineBlock head = *ring.head();
  // The reap cursor is computed modulo the tract length.
  if (head.tract == 0) return std::unexpected(VaultError::corrupt("committed tract length is zero"));
  if (tract_start > UINT64_MAX - head.tract) {
    return std::unexpected(VaultError::corrupt("committed geometry past the largest file"));
  }
  const std::uint64_t needed = tract_start + head.tract;
  if (shortest_device(ring.mirror()) < needed) {
    return std::unexpected(
        VaultError::corrupt(base::format("device truncated: committed geometry needs {} blocks", needed)));
  }

  VaultCore v(std::move(ring));
  v.tract_.start = tract_start;
  v.tract_.length = head.tract;
  v.tract_.plow = head.plow;
  v.tract_.since = head.plow;
  v.root_ = std::move(root);
  v.index_.root = v.head_root();

  WalkResult walk;
  bool deferred = false;
  if (v.index_.root.is_stored() && mode == OpenMode::deferred) {
    auto d = v.open_deferred(head);
    if (!d) return std::unexpected(d.error());
    deferred = *d;
  }
  if (v.index_.root.is_stored() && !deferred) {
    v.hint_live_region(head);
    const StoredPtr top = v.index_.root.pointer();
    auto w = mode == OpenMode::repair ? repair_walk(v.mirror(), tract_start, head.tract, top)
                                      : open_walk(v.mirror(), tract_start, head.tract, top);
    if (!w) return std::unexpected(w.error());
    walk = std::move(*w);
  }
  {
    auto a = v.access();
    for (const StalePointer& s : walk.stale) {
      auto r = v.index_.unlink_at(a, v.index_.root, 0, s.route, {s.pos, s.seal});
      if (!r) return std::unexpected(r.error());
      v.index_.root = *r;
    }
    for (const DanglingPointer& d : walk.dangling) {
      auto r = v.index_.unlink_at(a, v.index_.root, 0, d.route, {d.pos, d.seal});
      if (!r) return std::unexpected(r.error());
      v.index_.root = *r;
    }
  }

  if (!deferred) {
    for (const StoredPtr& p : walk.reachable) v.live_[p.pos] = p.seal;
    v.keys_ = walk.leaves;
    // The oldest live block fixes the reap cursor.
    v.tract_.reap = v.reap_over_live(head.plow, head.tract);
  }

  if (auto r = v.refresh_fence(); !r) return std::unexpected(r.error());

  // Judged on the ring as the open found it: the fix-up commit below moves
  // the head past the slot surveyed after it.
  const std::uint64_t first_gen = v.root_ ? v.root_->since : 0;
  // The slot after the head holds the spine passed over, which is counted.
  const bool lost_spine = !passed && newer_spine_lost(v.ring_, first_gen);
  // A digest spine of a build that did not count its values lost one at least.
  const std::uint64_t passed_lost = passed ? passed->wrote.value_or(1) : 0;
  const std::int64_t t = head.time + 1;
  const bool fixed = !walk.stale.empty() || !walk.dangling.empty();
  // Counted from the older spines before the fix-up commit writes over the
  // dead space their blocks may still lie in.
  const std::uint64_t lost_values =
      report && fixed && !deferred && !head.keys ? v.values_under_lost(walk) : 0;
  bool fixups_held = true;
  if (fixed) fixups_held = v.commit_fixups(t);
  // The passed spine is taken out of the ring, so that the next open neither
  // finds it nor counts its values again (a fix-up commit wrote over it).
  if (passed && !fixed) v.forget_passed(*passed, ring_wrapped(v.ring_, first_gen), t);
  if (report) {
    if (deferred) {
      report->values_lost = 0;
    } else if (head.keys) {
      report->values_lost = *head.keys > walk.leaves ? *head.keys - walk.leaves : 0;
    } else {
      report->values_lost = lost_values;
    }
    report->values_lost += passed_lost;
    if (lost_spine) report->newer_spine_lost = true;
    report->stale = std::move(walk.stale);
    report->dangling = std::move(walk.dangling);
  }
  if (!v.root_ && fixups_held) v.relieve_legacy_fence(t);
  return v;
}

// The walk reads every block of the committed state, which lies between the
// reap cursor and the plow: the platform is told to read that region in
// large runs ahead of the walk's single reads.
void VaultCore::hint_live_region(const SpineBlock& head) {
  BlockDevice* device = mirror().read_device();
  const std::uint64_t length = tract_.length;
  if (!device || length == 0) return;
  std::uint64_t span = head.reap && *head.reap <= head.plow ? head.plow - *head.reap : length;
  span = std::min(span, length);
  if (span == 0) return;
  const std::uint64_t end = head.plow % length;
  const std::uint64_t begin = (end + length - span) % length;
  if (span == length || begin < end) {
    device->will_read(tract_.start + (span == length ? 0 : begin), span);
    return;
  }
  device->will_read(tract_.start + begin, length - begin);
  device->will_read(tract_.start, end);
}

void VaultCore::forget_passed(const SpineBlock& passed, bool wrapped, std::int64_t t) {
  // In a band every slot of which has held a spine, a blank slot after the
  // head tells of a lost commit: there a spine of the head's state takes it.
  if (wrapped) {
    if (heartbeat(t)) (void)refresh_fence();
    return;
  }
  const std::uint64_t slot = spine_slot(passed.gen, ring_.ring());
  (void)ring_.mirror().write_block(ring_.base() + slot, Block{});
}

bool VaultCore::commit_fixups(std::int64_t t) {
  tract_.fence.reset();
  bool held = true;
  if (!commit(t)) {
    const std::uint64_t length = tract_.length;
    const std::uint64_t wider = 2 * length;
    held = false;
    if (ring_.mirror().extend(tract_.start + wider)) {
      tract_.plow += (3 * length - tract_.plow % wider) % wider;
      tract_.reap = tract_.plow - length;
      tract_.length = wider;
      held = commit(t + 1).has_value();
    }
  }
  // A failed fence read leaves the vault without a fence; the next commit
  // computes it again.
  if (!refresh_fence()) tract_.fence.reset();
  return held;
}

void VaultCore::relieve_legacy_fence(std::int64_t t) {
  if (!tract_.fence) return;
  const std::uint64_t room = *tract_.fence > tract_.plow ? *tract_.fence - tract_.plow : 0;
  if (room >= reap_quantum(tract_.length) + 8) return;
  // Bounded by what the files hold: a lap of reaping at most, or one growth.
  (void)rescue(t);
}

VaultResult<VaultCore> VaultCore::format(Mirror mirror, std::int64_t now) {
  const std::uint64_t start = banded_tract_start(kFormatBands, kDefaultRing);
  const std::uint64_t capacity = shortest_device(mirror);
  if (capacity <= start) {
    return std::unexpected(
        VaultError::corrupt(base::format("device too small: {} blocks \u2264 ring {}", capacity, start)));
  }
  // Blank root slots and bands, then the root record, then the genesis spine:
  // files cut off before the spine hold nothing that bootstraps, and the
  // opener formats them again.
  if (auto r = mirror.blank_run(0, start); !r) return std::unexpected(r.error());
  RootRecord root = format_root();
  root.time = now;
  if (auto r = mirror.write_block(root_slot(root.gen), root.encode()); !r) {
    return std::unexpected(r.error());
  }
  SpineRing ring(std::move(mirror), root.at, kDefaultRing);
  SpineBlock genesis;
  genesis.reap = 0;
  genesis.ring = kDefaultRing;
  genesis.tract = capacity - start;
  genesis.time = now;
  genesis.keys = 0;
  if (auto r = ring.append(genesis); !r) return std::unexpected(r.error());
  VaultCore v(std::move(ring));
  v.tract_.start = start;
  v.tract_.length = capacity - start;
  v.root_ = root;
  return v;
}

VaultResult<std::pair<VaultCore, RepairReport>> VaultCore::repair_open(Mirror mirror, std::int64_t now) {
  RepairReport report;
  auto opened = open_core(std::move(mirror), &report, OpenMode::repair);
  if (!opened) return std::unexpected(opened.error());
  if (std::holds_alternative<Mirror>(*opened)) {
    return std::unexpected(
        VaultError::corrupt("nothing bootstraps: not a vault (repair needs an existing spine)"));
  }
  VaultCore v = std::move(std::get<VaultCore>(*opened));
  if (auto r = v.commit(now); !r) return std::unexpected(r.error());
  return std::pair{std::move(v), std::move(report)};
}

}  // namespace belmistrad
