// What the pointers an open pruned held, counted in values, for a vault whose
// spines carry no count of values of their own.

#include <algorithm>

#include "geometry.hpp"
#include "route.hpp"
#include "vault_core.hpp"

namespace belmistrad {
namespace {

// Older spines of the ring searched for what a lost block held.
constexpr std::uint64_t kOlderStates = 64;

enum class Older : std::uint8_t { same, counted, unknown };

}  // namespace

std::uint64_t VaultCore::values_under_lost(const WalkResult& walk) {
  struct Lost {
    StoredPtr ptr;
    Key route;
    std::uint32_t depth;
  };
  std::vector<Lost> unknown;
  std::uint64_t values = 0;
  for (const StalePointer& s : walk.stale) unknown.push_back({{s.pos, s.seal}, s.route, s.depth});
  for (const DanglingPointer& d : walk.dangling) {
    // A leaf the walk read (a value whose furrows are lost) held one value.
    if (d.key) {
      ++values;
    } else {
      unknown.push_back({{d.pos, d.seal}, d.route, d.depth});
    }
  }
  if (unknown.empty()) return values;
  const SpineBlock head = *ring_.head();
  // The values under the same route in an older state, when its index reaches
  // another whole block there; `same` when it names the lost block too, or
  // its own block there cannot be read either.
  auto in_state = [&](const SpineBlock& s, const Lost& lost, std::uint64_t& count) {
    if (s.hamt == Seal{}) return Older::unknown;
    ChildSlot slot = ChildSlot::stored(s.hamtat, s.hamt);
    auto a = access();
    for (std::uint32_t d = 0; d < lost.depth; ++d) {
      if (!slot.is_stored()) return Older::unknown;
      auto block = read_index_block(a, slot.pointer());
      if (!block || !*block) return Older::same;
      auto* node = std::get_if<HamtNode>(&**block);
      if (!node) return Older::unknown;
      slot = node->children[route_digit(lost.route, d)];
    }
    if (!slot.is_stored()) return Older::unknown;
    if (slot.pointer() == lost.ptr) return Older::same;
    auto below = collect_reachable(mirror(), tract_.start, tract_.length, slot.pointer());
    if (!below) return Older::same;
    count = below->leaves;
    return Older::counted;
  };
  const std::uint64_t oldest = head.gen > kOlderStates ? head.gen - kOlderStates : 0;
  for (const Lost& lost : unknown) {
    std::uint64_t count = 0;
    Older found = Older::unknown;
    for (std::uint64_t gen = head.gen; gen-- > oldest;) {
      auto slot = ring_.read_slot(spine_slot(gen, ring_.ring()));
      if (!slot) break;
      auto* spine = std::get_if<SpineBlock>(&*slot);
      if (!spine || spine->gen != gen) break;
      found = in_state(*spine, lost, count);
      if (found != Older::same) break;
    }
    // The pointer named something: at least one value went with it.
    values += found == Older::counted ? std::max<std::uint64_t>(count, 1) : 1;
  }
  return values;
}

}  // namespace belmistrad
