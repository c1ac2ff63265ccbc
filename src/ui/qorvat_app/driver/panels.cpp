// The contact panel and the molecule panel: their disarm rules, tabs, buttons,
// the bind picker and the bind candidates.

#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

enum ContactButton : std::size_t { kBootButton = 0, kBindButton = 1, kClearWaves = 2, kClearHistory = 3 };
enum MoleculeSlot : std::size_t { kLeaveSlot = 0, kMuteSlot = 1, kRenameSlot = 2, kCreateSlot = 3, kFirstCandidate = 8 };
constexpr std::size_t kFirstPickerSlot = 4;

void to_tab(QorvatApp& app, Screen screen, std::uint8_t tab) {
  app.set_focus(std::nullopt);
  app.settings_scroll_b = 0;
  app.screen = std::move(screen);
  app.panel_page = tab;
}

void contact_buttons(QorvatApp& app, std::size_t button) {
  switch (button) {
    case kBootButton:
      if (app.boot_armed.press(Tap{})) {
        if (const auto c = current_contact_index(app); c && app.dispatch_seams.boot_contact) {
          app.dispatch_seams.boot_contact(app, *c);
        }
      }
      break;
    case kBindButton:
      app.bind_picker_open = !app.bind_picker_open;
      app.set_focus(std::nullopt);
      break;
    default: {
      const ClearArm which = button == kClearWaves ? ClearArm::waves : ClearArm::history;
      if (app.clear_armed.press(which)) clear_conversation_rows(app, which == ClearArm::waves);
    }
  }
}

void picker(QorvatApp& app, std::size_t slot) {
  const auto contact = current_contact_index(app);
  const std::size_t molecule = slot - kFirstPickerSlot;
  if (slot < kFirstPickerSlot || !contact || molecule >= app.molecules.size()) {
    app.needs_redraw = true;
    return;
  }
  if (app.dispatch_seams.offer_molecule) app.dispatch_seams.offer_molecule(app, molecule, *contact);
  app.bind_picker_open = false;
  app.set_focus(std::nullopt);
}

void molecule_slot(QorvatApp& app, std::size_t m, std::size_t slot) {
  DispatchSeams& seams = app.dispatch_seams;
  switch (slot) {
    case kLeaveSlot:
      if (app.leave_armed.press(Tap{}) && seams.leave_molecule && seams.leave_molecule(app, m)) {
        app.set_focus(std::nullopt);
        switch_conversation(app, std::nullopt);
        app.screen = Screen::ready();
      }
      return;
    case kMuteSlot:
      if (seams.toggle_molecule_mute) seams.toggle_molecule_mute(app, m);
      return;
    case kRenameSlot:
      if (seams.rename_molecule) seams.rename_molecule(app, m, app.molecule_name_box ? app.molecule_name_box->text() : "");
      app.set_focus(std::nullopt);
      return;
    case kCreateSlot:
      to_tab(app, Screen::molecule_panel(1), 1);
      return;
    default:
      if (slot < kFirstCandidate) return;
      const std::vector<std::size_t> candidates = bind_candidates(app, m);
      if (slot - kFirstCandidate < candidates.size() && seams.offer_molecule) {
        seams.offer_molecule(app, m, candidates[slot - kFirstCandidate]);
      }
  }
}

}  // namespace

bool press_contact_panel(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const HitBlocks& b = app.blocks;
  const std::optional<std::size_t> button = block_index(b.boot_hit, kBootButtons, hit);
  if (app.boot_armed.is_armed() && button != kBootButton) {
    app.boot_armed.disarm();
    ask_redraw(ctx);
  }
  if (app.clear_armed.is_armed()) {
    const bool on_armed = (button == kClearWaves && app.clear_armed.is_armed_for(ClearArm::waves)) ||
                          (button == kClearHistory && app.clear_armed.is_armed_for(ClearArm::history));
    if (!on_armed) {
      app.clear_armed.disarm();
      app.needs_redraw = true;
      ask_redraw(ctx);
    }
  }
  if (const auto tab = block_index(b.panel_tab_hit_base, kPanelTabs, hit)) {
    to_tab(app, Screen::contact_panel(static_cast<std::uint8_t>(*tab)), static_cast<std::uint8_t>(*tab));
  } else if (button) {
    contact_buttons(app, *button);
  } else if (const auto slot = block_index(b.bind_picker_hit_base, kBindPickerSlots, hit); slot && app.bind_picker_open) {
    picker(app, *slot);
  } else {
    return false;
  }
  app.needs_redraw = true;
  ask_redraw(ctx);
  return true;
}

bool press_molecule_panel(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const HitBlocks& b = app.blocks;
  const std::optional<std::size_t> slot = block_index(b.molecule_panel_hit_base, kMoleculePanelSlots, hit);
  if (app.leave_armed.is_armed() && slot != kLeaveSlot) {
    app.leave_armed.disarm();
    app.needs_redraw = true;
  }
  if (const auto tab = block_index(b.molecule_tab_hit_base, kPanelTabs, hit)) {
    to_tab(app, Screen::molecule_panel(static_cast<std::uint8_t>(*tab)), static_cast<std::uint8_t>(*tab));
  } else if (slot) {
    if (const std::optional<std::size_t> m = open_molecule_index(app)) molecule_slot(app, *m, *slot);
  } else {
    if (app.needs_redraw) ask_redraw(ctx);
    return false;
  }
  app.needs_redraw = true;
  ask_redraw(ctx);
  return true;
}

}  // namespace qorvat::ui
