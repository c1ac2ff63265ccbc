#pragma once
// This device's recent reactions: the list behind the quick-reaction chips,
// kept in its fleet-linked "react.recent." setting as one field "recent" of
// alternating reaction texts and use times (unsigned ticks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

inline constexpr std::size_t kRecentReactions = 24;

using RecentReactions = std::vector<std::pair<std::string, std::uint64_t>>;

// `list` with `text` used at `now`: its time renewed or the pair added, newest
// first (stable among equal times), at most kRecentReactions kept.
RecentReactions with_reaction_used(RecentReactions list, std::string_view text, std::uint64_t now);

// The field "recent" holding the pairs in order.
base::Bytes encode_recent_reactions(const RecentReactions& list);

// Records `text` as used now in this device's setting; nothing without device keys.
void remember_reaction(QorvatApp& app, std::string_view text);

}  // namespace qorvat::ui
