/*
 * Keeps the list of recently used reactions, newest first, in the settings under a key made from
 * the device's public key. remember_reaction parses the stored list, passes the used text through
 * with_reaction_used and writes the encoded result back. Without device keys nothing is read or
 * written.
 */
#include "qorvat/ui/qorvat_app/driver/reaction_memory.hpp"

#include <algorithm>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"

namespace qorvat::ui {

RecentReactions with_reaction_used(RecentReactions list, std::string_view text, std::uint64_t now) {
  const auto it = std::ranges::find(list, text, &RecentReactions::value_type::first);
  if (it != list.end()) {
    it->second = now;
  } else {
    list.emplace_back(std::string(text), now);
  }
  // Sorting newest first before the cut means resize drops the oldest entries; equal stamps keep
  // their order because the sort is stable.
  std::ranges::stable_sort(list, std::greater<>(), &RecentReactions::value_type::second);
  if (list.size() > kRecentReactions) list.resize(kRecentReactions);
  return list;
}

base::Bytes encode_recent_reactions(const RecentReactions& list) {
  qxd::QxdField field{"recent", {}};
  // Two values an entry, the text and then its ticks, so three reactions make six values.
  field.values.reserve(2 * list.size());
  for (const auto& [text, ticks] : list) {
    field.values.push_back(qxd::QxdType::x(text));  // an identifier holds ASCII only
    field.values.push_back(qxd::QxdType::u(ticks));
  }
  return field.encode();
}

void remember_reaction(QorvatApp& app, std::string_view text) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  const std::string key = settings_key::react_recent(keys->ed25519_public_key());
  RecentReactions list;
  if (app.settings) {
    if (const auto value = app.settings->get(key)) {
      if (const base::Bytes* bytes = (*value)->bytes_payload()) list = parse_recent_reactions(*bytes);
    }
  }
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  // A time below zero is stored as 0: cast to unsigned, -1 would become the largest stamp and hold
  // its entry at the front.
  list = with_reaction_used(std::move(list), text, static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)));
  (void)set_setting(app, key, qxd::QxdType::bytes(qxd::Kind::hR, encode_recent_reactions(list)));
}

}  // namespace qorvat::ui
