#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"

#include <algorithm>
#include <deque>
#include <optional>

#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"

namespace qorvat::ui {
namespace {

std::optional<std::uint64_t> use_time(const qxd::QxdType& v) {
  if (const auto* t = v.get_if<qxd::OrvenTime>()) {
    const std::optional<std::int64_t> ticks = t->integer_ticks();
    if (!ticks) return std::nullopt;
    return static_cast<std::uint64_t>(*ticks);
  }
  return v.as_u64();
}

// The same reading of a value read in place: none for a kind the value reader
// must read (`as_u64` takes a few forms the view's readers do not).
std::optional<std::uint64_t> use_time(const qxd::ValueView& v) {
  if (v.kind() == qxd::Kind::e) {
    const auto time = v.time();
    const std::optional<std::int64_t> ticks = time ? time->integer_ticks() : std::nullopt;
    if (!ticks) return std::nullopt;
    return static_cast<std::uint64_t>(*ticks);
  }
  const auto n = qxd::read_u64_or_count(v);
  return n ? std::optional(*n) : std::nullopt;
}

// One value of the field: a text, a use time, or neither.
struct RecentValue {
  std::optional<std::string_view> text;
  std::optional<std::uint64_t> time;
};

// Calls `take(text, time)` for each text value followed by a use time, in field
// order. Plain texts and numbers are read where they lie; any other value
// (coded texts among them) through the value reader, its text kept in `kept`.
// Nothing is taken from bytes that are not one field named "recent".
template <class Take>
void walk_recent(base::ByteView bytes, std::deque<std::string>& kept, Take&& take) {
  std::size_t pos = 0;
  const auto field = qxd::read_field_view(bytes, pos);
  if (!field || field->name != "recent" || field->value_count == 0) return;
  // The values lie one after another from the first, a comma between two.
  auto at = static_cast<std::size_t>(field->first.encoded().data() - bytes.data());
  std::optional<std::string_view> text;
  for (std::size_t k = 0; k < field->value_count; ++k) {
    if (at < bytes.size() && bytes[at] == ',') ++at;
    RecentValue v;
    qxd::ValueView in_place;
    if (qxd::read_value_in_place(bytes, at, in_place) && in_place.kind() != qxd::Kind::u) {
      if (in_place.kind() == qxd::Kind::d || in_place.kind() == qxd::Kind::a) {
        v.text = *in_place.text();
      } else {
        v.time = use_time(in_place);
      }
    } else {
      auto value = qxd::QxdType::parse(bytes, at);
      if (!value) return;  // the field was read whole, so this never fails
      if (const std::string* t = value->text_payload()) {
        v.text = kept.emplace_back(*t);
      } else {
        v.time = use_time(*value);
      }
    }
    if (text && v.time) {
      take(*text, *v.time);
      text.reset();
      continue;
    }
    text = v.text;
  }
}

// The defaults, then `others` (texts in any order, repeats allowed) each once
// by their bytes, the defaults left out.
std::vector<std::string> with_defaults(std::vector<std::string_view>& others) {
  std::ranges::sort(others);
  const auto [end, last] = std::ranges::unique(others);
  others.erase(end, last);
  const std::vector<std::string>& defaults = default_reactions();
  std::vector<std::string> out;
  out.reserve(defaults.size() + others.size());
  out = defaults;
  for (const std::string_view text : others) {
    if (std::ranges::find(defaults, text) == defaults.end()) out.emplace_back(text);
  }
  return out;
}

// The stored fields of the live "react.recent." settings, in key order.
std::vector<base::ByteView> stored_lists(const storage::FleetSettings& settings) {
  std::vector<base::ByteView> stored;
  const std::string_view prefix = settings_key::react_recent_prefix;
  auto it = std::ranges::lower_bound(settings.globals, prefix, {}, [](const zemk::GlobalsRow& r) -> std::string_view {
    return r.key;
  });
  for (; it != settings.globals.end() && std::string_view(it->key).starts_with(prefix); ++it) {
    if (it->tombstone) continue;
    if (const base::Bytes* bytes = it->value.bytes_payload()) stored.emplace_back(*bytes);
  }
  return stored;
}

}  // namespace

const std::vector<std::string>& default_reactions() {
  static const std::vector<std::string> kDefaults = {"\U0001F44D", "\u2764", "\U0001F602", "\U0001F62E",
                                                     "\U0001F44E"};
  return kDefaults;
}

std::vector<std::pair<std::string, std::uint64_t>> parse_recent_reactions(base::ByteView bytes) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  std::deque<std::string> kept;
  walk_recent(bytes, kept, [&](std::string_view text, std::uint64_t time) { out.emplace_back(text, time); });
  return out;
}

std::vector<std::string> merge_reaction_lists(
    std::span<const std::vector<std::pair<std::string, std::uint64_t>>> lists) {
  std::vector<std::string_view> others;
  for (const auto& list : lists) {
    for (const auto& [text, time] : list) others.push_back(text);
  }
  return with_defaults(others);
}

std::vector<std::string> merge_recent_reactions(std::span<const base::ByteView> stored) {
  std::deque<std::string> kept;
  std::vector<std::string_view> others;
  others.reserve(64);
  for (const base::ByteView bytes : stored) {
    walk_recent(bytes, kept, [&](std::string_view text, std::uint64_t) { others.push_back(text); });
  }
  return with_defaults(others);
}

std::vector<std::string> reaction_list(const storage::FleetSettings& settings) {
  return merge_recent_reactions(stored_lists(settings));
}

bool ReactionListCache::refresh(const storage::FleetSettings* settings) {
  const std::vector<base::ByteView> stored = settings ? stored_lists(*settings) : std::vector<base::ByteView>{};
  const auto same = [](base::ByteView a, const base::Bytes& b) { return std::ranges::equal(a, b); };
  if (merged_ && std::ranges::equal(stored, fields_, same)) return false;
  list_ = merge_recent_reactions(stored);
  fields_.clear();
  for (const base::ByteView bytes : stored) fields_.emplace_back(bytes.begin(), bytes.end());
  merged_ = true;
  return true;
}

}  // namespace qorvat::ui
