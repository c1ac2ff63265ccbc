#include "qorvat/ui/qorvat_app/render/recent_reactions.hpp"

#include <algorithm>
#include <set>

#include "qorvat/ui/qorvat_app/settings/settings_keys.hpp"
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

}  // namespace

const std::vector<std::string>& default_reactions() {
  static const std::vector<std::string> kDefaults = {"\U0001F44D", "\u2764", "\U0001F602", "\U0001F62E",
                                                     "\U0001F44E"};
  return kDefaults;
}

std::vector<std::pair<std::string, std::uint64_t>> parse_recent_reactions(base::ByteView bytes) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  std::size_t pos = 0;
  const auto field = qxd::QxdField::parse(bytes, pos);
  if (!field || field->name != "recent") return out;
  const std::vector<qxd::QxdType>& values = field->values;
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const std::string* text = values[i].text_payload();
    if (text == nullptr) continue;
    if (const std::optional<std::uint64_t> time = use_time(values[i + 1])) {
      out.emplace_back(*text, *time);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> merge_reaction_lists(
    std::span<const std::vector<std::pair<std::string, std::uint64_t>>> lists) {
  const std::vector<std::string>& defaults = default_reactions();
  std::set<std::string> others;  // std::string orders by bytes, a prefix first
  for (const auto& list : lists) {
    for (const auto& [text, time] : list) {
      if (std::ranges::find(defaults, text) == defaults.end()) others.insert(text);
    }
  }
  std::vector<std::string> out = defaults;
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

std::vector<std::string> reaction_list(const storage::FleetSettings& settings) {
  std::vector<std::vector<std::pair<std::string, std::uint64_t>>> lists;
  const std::string_view prefix = settings_key::react_recent_prefix;
  auto it = std::ranges::lower_bound(settings.globals, prefix, {}, [](const zemk::GlobalsRow& r) -> std::string_view {
    return r.key;
  });
  for (; it != settings.globals.end() && std::string_view(it->key).starts_with(prefix); ++it) {
    if (it->tombstone) continue;
    if (const base::Bytes* bytes = it->value.bytes_payload()) lists.push_back(parse_recent_reactions(*bytes));
  }
  return merge_reaction_lists(lists);
}

}  // namespace qorvat::ui
