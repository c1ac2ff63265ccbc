// Which of init's reserved spans each block of the dispatcher takes.

#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// The span each block takes, by its place in init's order (the first block's
// twenty spans, then the second's ten). Spans 18, 24 and 26 are spare.
enum class Span : std::size_t {
  // The values are positions in hit_spans and must follow the order in which init reserved them.
  // Changing one gives its block another block's ids, and possibly a span of a different length.
  orb = 0,
  own_avatar = 1,
  copy_words = 2,
  reinstate_retry = 3,
  contact_rows = 4,
  start_fresh = 5,
  finish_add = 6,
  panel_back = 7,
  copy_row = 8,
  nearby_rows = 9,
  settings_tabs = 10,
  settings_page = 11,
  boot = 12,
  link_consent = 13,
  rows = 14,
  row_filter = 15,
  bind_picker = 16,
  reactions = 17,
  // Follows 17 because span 18 is skipped, so the numbers have to be written out rather than left
  // to count up.
  dozenal_keys = 19,
  panel_tabs = 20,
  viewer = 21,
  row_actions = 22,
  confirm = 23,
  molecule_rows = 25,
  molecule_tabs = 27,
  molecule_panel = 28,
  filter_pills = 29,
};

constexpr std::size_t kChromeTitleKind = 3;

// A scoped enum does not convert to an index by itself, so the cast is kept in one place.
constexpr std::size_t at(Span s) { return static_cast<std::size_t>(s); }

}  // namespace

// Copies the first id of each span to where the press handlers look for it; how many ids follow is
// stated in dispatch_blocks. It has to run after hit_spans is filled.
void assign_hit_blocks(QorvatApp& app) {
  const auto& s = app.hit_spans;
  HitBlocks& b = app.blocks;
  b.orb_hit = s[at(Span::orb)];
  // A few single-id controls keep their id on app itself instead of in blocks, and press_pairing
  // reads from both.
  app.own_avatar_hit = s[at(Span::own_avatar)];
  app.copy_words_hit = s[at(Span::copy_words)];
  app.reinstate_retry_hit = s[at(Span::reinstate_retry)];
  b.contact_row_hit_base = s[at(Span::contact_rows)];
  app.start_fresh_hit = s[at(Span::start_fresh)];
  b.finish_add_hit = s[at(Span::finish_add)];
  b.panel_back_hit = s[at(Span::panel_back)];
  b.copy_row_hit = s[at(Span::copy_row)];
  b.nearby_row_hit_base = s[at(Span::nearby_rows)];
  b.settings_tab_hit_base = s[at(Span::settings_tabs)];
  b.settings_page_hit_base = s[at(Span::settings_page)];
  b.boot_hit = s[at(Span::boot)];
  b.link_consent_hit_base = s[at(Span::link_consent)];
  // press_conversation also takes this id as the sign that the blocks are assigned: while it is
  // kNoHit, that handler declines every press.
  b.row_hit_base = s[at(Span::rows)];
  b.row_filter_hit = s[at(Span::row_filter)];
  b.bind_picker_hit_base = s[at(Span::bind_picker)];
  b.reaction_hit_base = s[at(Span::reactions)];
  b.dozenal_key_hit_base = s[at(Span::dozenal_keys)];
  b.panel_tab_hit_base = s[at(Span::panel_tabs)];
  b.viewer_hit_base = s[at(Span::viewer)];
  b.row_action_hit_base = s[at(Span::row_actions)];
  b.confirm_hit_base = s[at(Span::confirm)];
  b.molecule_row_hit_base = s[at(Span::molecule_rows)];
  b.molecule_tab_hit_base = s[at(Span::molecule_tabs)];
  b.molecule_panel_hit_base = s[at(Span::molecule_panel)];
  b.filter_pill_hit_base = s[at(Span::filter_pills)];
}

// The title's id comes from the chrome's own buttons, not from a reserved span, so it is looked up
// on each call. Without chrome or a title button the result is kNoHit, which a caller must rule
// out before comparing, as dispatch_action does.
vimra::host::HitId chrome_title_hit(const QorvatApp& app) {
  if (!app.chrome) return vimra::host::kNoHit;
  for (const vimra::widgets::ChromeButton& c : app.chrome->buttons) {
    if (c.kind == kChromeTitleKind) return c.hit_id;
  }
  return vimra::host::kNoHit;
}

// Lists each block with its name, first id and length, from the handle confirmation, which
// dispatch_action tries first, down to the row filter, which press_conversation tries last.
std::array<BlockExtent, kDispatchBlocks> dispatch_blocks(const QorvatApp& app) {
  const HitBlocks& b = app.blocks;
  // The lengths 10, 16, 8, 3 and 12 near the end repeat constants private to
  // conversation_actions.cpp, so a change to one of those has to be made here too.
  return {{
      {"confirm_hit_base", b.confirm_hit_base, 2},
      {"orb_hit", b.orb_hit, 1},
      {"own_avatar_hit", app.own_avatar_hit, 1},
      {"copy_words_hit", app.copy_words_hit, 1},
      {"reinstate_retry_hit", app.reinstate_retry_hit, 1},
      {"start_fresh_hit", app.start_fresh_hit, 1},
      {"finish_add_hit", b.finish_add_hit, 1},
      {"nearby_row_hit_base", b.nearby_row_hit_base, kNearbyRows},
      {"panel_back_hit", b.panel_back_hit, 1},
      {"panel_tab_hit_base", b.panel_tab_hit_base, kPanelTabs},
      {"boot_hit", b.boot_hit, kBootButtons},
      {"bind_picker_hit_base", b.bind_picker_hit_base, kBindPickerSlots},
      {"molecule_tab_hit_base", b.molecule_tab_hit_base, kPanelTabs},
      {"molecule_panel_hit_base", b.molecule_panel_hit_base, kMoleculePanelSlots},
      {"settings_tab_hit_base", b.settings_tab_hit_base, kSettingsTabs},
      {"settings_page_hit_base", b.settings_page_hit_base, kSettingsSlots},
      {"chrome_title_hit", chrome_title_hit(app), 1},
      {"filter_pill_hit_base", b.filter_pill_hit_base, kFilterPills},
      {"molecule_row_hit_base", b.molecule_row_hit_base, kMoleculeRows},
      {"contact_row_hit_base", b.contact_row_hit_base, kContactRows},
      {"copy_row_hit", b.copy_row_hit, 1},
      {"reaction_hit_base", b.reaction_hit_base, 10},
      {"row_action_hit_base", b.row_action_hit_base, 16},
      {"viewer_hit_base", b.viewer_hit_base, 8},
      {"link_consent_hit_base", b.link_consent_hit_base, 3},
      {"row_hit_base", b.row_hit_base, 256},
      {"dozenal_key_hit_base", b.dozenal_key_hit_base, 12},
      {"row_filter_hit", b.row_filter_hit, 1},
  }};
}

}  // namespace qorvat::ui
