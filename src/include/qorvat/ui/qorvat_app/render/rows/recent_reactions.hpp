#pragma once
// The recent reactions each device keeps in its "react.recent." setting: one
// Qxd field "recent" whose values alternate a reaction text and the time of
// its last use; and the list the reaction strip offers, merged over devices.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/storage/fleet_settings.hpp"

namespace qorvat::ui {

// The five reactions every strip starts with.
const std::vector<std::string>& default_reactions();

// (text, time) pairs in field order: each text value followed by an unsigned
// integer or a time value (its integer ticks). Bytes that are not one field
// named "recent" give none; other values are skipped.
std::vector<std::pair<std::string, std::uint64_t>> parse_recent_reactions(base::ByteView bytes);

// The defaults, then every other text of the lists, each once, sorted by its
// bytes (a shorter text first on a common prefix).
std::vector<std::string> merge_reaction_lists(std::span<const std::vector<std::pair<std::string, std::uint64_t>>> lists);

// The same merge straight from the stored fields, their plain texts read where
// they lie.
std::vector<std::string> merge_recent_reactions(std::span<const base::ByteView> stored);

// The merged list over the live "react.recent." settings of the store.
std::vector<std::string> reaction_list(const storage::FleetSettings& settings);

// The merged list and the stored fields it was merged from: merged again only
// when a field changes, comes or goes.
class ReactionListCache {
 public:
  // Brings the list up to the store (none: no lists); whether it changed.
  bool refresh(const storage::FleetSettings* settings);
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::vector<base::Bytes> fields_;
  std::vector<std::string> list_;
  bool merged_ = false;
};

}  // namespace qorvat::ui
