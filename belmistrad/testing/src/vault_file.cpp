/*
 * Reads a vault file into a FileState and makes spines and root records from it. file_state probes
 * for the newest spine, reads the root record if the probe saw one, then walks the index from the
 * spine and decodes the blocks the walk reached. The editing functions work on the blocks kept in
 * that state and return a sealed block with its place; writing it is left to the caller.
 */
#include "belmistrad/testing/vault_file.hpp"

#include <variant>

#include "belmistrad/block_device.hpp"
#include "belmistrad/block_file.hpp"
#include "belmistrad/heal.hpp"
#include "geometry.hpp"
#include "hamt_walk.hpp"
#include "open_order.hpp"
#include "records.hpp"
#include "root_record.hpp"
#include "spine.hpp"

namespace belmistrad::testing {
namespace {

// Key and furrow number of a decoded record.
FileState::Live live_of(std::uint64_t block, const DecodedRecord& record) {
  // A node keeps the default key and index, so a lookup has to test the kind as well as the key.
  FileState::Live out;
  out.block = block;
  if (std::holds_alternative<HamtNode>(record)) {
    out.kind = RecordKind::node;
  } else if (const auto* lone = std::get_if<LoneLeaf>(&record)) {
    out.kind = RecordKind::lone_leaf;
    out.key = lone->key;
  } else if (const auto* extent = std::get_if<ExtentLeaf>(&record)) {
    out.kind = RecordKind::extent_leaf;
    out.key = extent->key;
  } else if (const auto* direct = std::get_if<DirectLeaf>(&record)) {
    out.kind = RecordKind::direct_leaf;
    out.key = direct->key;
  } else {
    const auto& furrow = std::get<FurrowLeaf>(record);
    out.kind = RecordKind::furrow;
    out.key = furrow.key;
    out.index = furrow.index;
  }
  return out;
}

SpineBlock head_spine(const FileState& state) {
  // The slot is the head's distance from its band base; std::get throws if the state's block does
  // not read as a spine of that slot.
  return std::get<SpineBlock>(read_spine_slot(state.head.block, state.head_block - state.band_base, false, 0));
}

}  // namespace

std::uint64_t format_tract_start() { return banded_tract_start(kFormatBands, kDefaultRing); }

std::optional<std::uint64_t> FileState::leaf_block(const Key& key) const {
  for (const Live& l : live) {
    const bool leaf = l.kind == RecordKind::lone_leaf || l.kind == RecordKind::extent_leaf;
    if (leaf && l.key == key) return l.block;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> FileState::furrow_block(const Key& key, std::uint64_t index) const {
  for (const Live& l : live) {
    if (l.kind == RecordKind::furrow && l.key == key && l.index == index) return l.block;
  }
  return std::nullopt;
}

std::optional<FileState> file_state(const std::filesystem::path& file) {
  auto opened = PosixBlockFile::open(file, PosixBlockFile::Create::no);
  if (!opened) return std::nullopt;
  auto device = BlockDevice::open(std::move(*opened));
  if (!device) return std::nullopt;
  BlockDevice& d = **device;
  auto probe = probe_device(d);
  if (!probe || !probe->found) return std::nullopt;
  FileState out;
  out.head_block = probe->base + probe->slot;
  out.band_base = probe->base;
  out.tract_start = probe->tract_start;
  auto head_block = d.read_block(out.head_block);
  if (!head_block) return std::nullopt;
  const auto slot = read_spine_slot(*head_block, probe->slot, true, kDefaultRing);
  const SpineBlock head = std::get<SpineBlock>(slot);
  out.head = {head.gen, head.tract, head.hamtat, *head_block};
  if (probe->has_root) {
    auto root = read_root(d);
    if (!root || !*root) return std::nullopt;
    const RootRecord& r = **root;
    // This block is encoded again from the decoded root, not copied from the file.
    out.root = FileState::Root{r.gen, r.at, ring_slots(r.ring), r.encode()};
  }
  // A default seal names no index, so there is nothing to walk and live stays empty.
  if (head.hamt == Seal{}) return out;
  auto walk = collect_reachable_on(&d, out.tract_start, head.tract, {head.hamtat, head.hamt});
  if (!walk) return std::nullopt;
  for (const StoredPtr& p : walk->reachable) {
    // Walk positions count from the tract start: position 12 of a tract that starts at block 600
    // is file block 612. One block that cannot be read or decoded gives up the whole state, so a
    // returned list has no gaps.
    auto block = d.read_block(out.tract_start + p.pos);
    if (!block) return std::nullopt;
    auto record = decode_record(*block);
    if (!record) return std::nullopt;
    out.live.push_back(live_of(out.tract_start + p.pos, *record));
  }
  return out;
}

Placed edited_spine(const FileState& state, const SpineEdit& edit) {
  const SpineBlock head = head_spine(state);
  SpineBlock s = head;
  s.gen = edit.gen;
  if (edit.ring) s.ring = *edit.ring;
  if (edit.time) s.time = *edit.time;
  // The hash is that of the unedited head. Without chained, the new spine keeps the head's own
  // prev.
  if (edit.chained) s.prev = spine_hash(head);
  if (edit.empty_index) {
    s.hamt = {};
    s.hamtat = 0;
  }
  return {spine_block(state.band_base, s.gen, s.ring), s.encode()};
}

std::optional<Placed> next_root(const FileState& state, std::uint8_t ring) {
  if (!state.root) return std::nullopt;
  auto r = read_root_slot(state.root->block, root_slot(state.root->gen));
  if (!r) return std::nullopt;
  r->gen += 1;
  r->ring = ring;
  // The slot follows from the raised gen; fields not set here stay as the newest root had them.
  return Placed{root_slot(r->gen), r->encode()};
}

Block legacy_genesis_spine(std::uint64_t blocks, std::int64_t time) {
  SpineBlock genesis;
  genesis.reap = 0;
  genesis.ring = kDefaultRing;
  // The subtraction is unsigned, so blocks must not be below the tract start. With a tract start
  // of 256, a file of 1000 blocks gets a tract of 744.
  genesis.tract = blocks - legacy_tract_start(kDefaultRing);
  genesis.time = time;
  return genesis.encode();
}

}  // namespace belmistrad::testing
