#pragma once
// Test support: the stored documents of a group as its writers lay them out
// (roster, local section, bond offer: one section each) and chains that encode.

#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/builder.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qorvat::groups::testing {

inline qxd::QxdType hb_value(const types::Id32& id) {
  return qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(id.begin(), id.end()));
}

// An unsigned document of the one section, created now by `clock`.
inline base::Bytes one_section_document(qxd::QxdSection section, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(section));
  return builder.build().value();
}

// A roster document whose "molecule_roster" section names `group`.
inline base::Bytes roster_document(const types::Id32& group, base::Clock& clock) {
  qxd::QxdSection s("molecule_roster");
  s.add_value("version", qxd::QxdType::u3(3));
  s.add_value("molecule_id", hb_value(group));
  return one_section_document(std::move(s), clock);
}

// A group's chains with its participants, an era key and no lanes.
inline types::FriendshipChains group_chains(const types::Id32& group, std::vector<types::Id32> participants) {
  auto c = types::make_friendship_chains(group, std::move(participants), {}, {}, {}, {}, {});
  types::Id32 key{};
  key.fill(8);
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(key));
  c.era_lineage.fill(9);
  c.group = true;
  return c;
}

}  // namespace qorvat::groups::testing
