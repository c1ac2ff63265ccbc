/*
 * Maps a connection kind to its display name and badge colour; none has neither and gives an empty
 * string and nullopt.
 */
#include "qorvat/ui/qorvat_app/render/colours/link_badges.hpp"

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {

std::string link_kind_name(LinkBadge kind) {
  using text::ui_key;
  using text::ui_text;
  // There is no default label, so compilers can warn about an enumerator missing here; until it is
  // added, it gets the empty result after the switch.
  switch (kind) {
    case LinkBadge::lan: return ui_text(ui_key<326>()).to_string();
    case LinkBadge::direct: return ui_text(ui_key<328>()).to_string();
    case LinkBadge::wan: return ui_text(ui_key<327>()).to_string();
    case LinkBadge::relay: return ui_text(ui_key<329>()).to_string();
    case LinkBadge::none: break;
  }
  return {};
}

std::optional<std::uint32_t> link_kind_badge_colour(LinkBadge kind) {
  switch (kind) {
    case LinkBadge::lan: return theme::kRouteLan;
    case LinkBadge::direct: return theme::kLinkDirect;
    case LinkBadge::wan: return theme::kRouteWan;
    case LinkBadge::relay: return theme::kRouteRelay;
    case LinkBadge::none: break;
  }
  return std::nullopt;
}

}  // namespace qorvat::ui
