// The action dispatcher: a completed press on a widget goes to the first id
// block that claims it, in a fixed order, with the pending handle confirmation
// served before everything; what no block claims goes to the click routing.

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/input/clicks.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

constexpr std::uint8_t kNoPrompt = 2;
constexpr std::uint8_t kCloseKind = 2;

host::HostRequest redrawn(AppState& app, host::HostCtx& ctx) {
  app.needs_redraw = true;
  ask_redraw(ctx);
  return kTaken;
}

// The handle confirmation's two buttons; false for any other id.
bool press_confirmation(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const std::optional<std::size_t> button = block_index(app.blocks.confirm_hit_base, 2, hit);
  if (!button) return false;
  if (*button == 0) {
    if (!app.proof_channel) {
      start_handle_check(app, app.handle_confirm_box ? app.handle_confirm_box->text() : std::string());
      app.proof_failed = false;
    }
  } else {
    app.proof_prompt = kNoPrompt;
    app.proof_failed = false;
    app.set_focus(std::nullopt);
  }
  redrawn(app, ctx);
  return true;
}

// The Settings screen's tabs and page slots; a slot the page does not use
// only redraws. False for ids of neither block.
bool press_settings(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  DispatchSeams& seams = app.dispatch_seams;
  if (const auto tab = block_index(app.blocks.settings_tab_hit_base, kSettingsTabs, hit)) {
    if (seams.settings_tab) seams.settings_tab(app, *tab, ctx);
    return true;
  }
  const auto slot = block_index(app.blocks.settings_page_hit_base, kSettingsSlots, hit);
  if (!slot) return false;
  const std::uint8_t page = app.screen.value;
  if (page < seams.settings_slots.size() && seams.settings_slots[page]) {
    seams.settings_slots[page](app, *slot, ctx);
  }
  ask_redraw(ctx);
  return true;
}

// The pairing screens' and Launch's own controls.
bool press_pairing(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const HitBlocks& b = app.blocks;
  const ScreenTag screen = app.screen.tag;
  if (block_index(b.orb_hit, 1, hit) && app.join_bound) {
    ask_redraw(ctx);
  } else if (block_index(app.own_avatar_hit, 1, hit) && screen == ScreenTag::ready) {
    app.set_focus(std::nullopt);
    ask_redraw(ctx);
  } else if (block_index(app.copy_words_hit, 1, hit) && app.pairing_words) {
    press_copy_words(app, ctx);
  } else if (block_index(app.reinstate_retry_hit, 1, hit) && app.screen.is_launch(LaunchStatus::Revoked)) {
    press_launch_retry(app, ctx);
  } else if (block_index(app.start_fresh_hit, 1, hit)) {
    press_start_fresh(app, ctx);
  } else if (block_index(b.finish_add_hit, 1, hit) && screen == ScreenTag::add_device) {
    press_finish_add(app, ctx);
  } else if (const auto r = block_index(b.nearby_row_hit_base, kNearbyRows, hit); r && screen == ScreenTag::add_device) {
    press_nearby_row(app, *r, ctx);
  } else {
    return false;
  }
  return true;
}

// The blocks of the panels and the Settings screen.
bool press_screen_blocks(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  switch (app.screen.tag) {
    case ScreenTag::contact_panel: return press_contact_panel(app, hit, ctx);
    case ScreenTag::molecule_panel: return press_molecule_panel(app, hit, ctx);
    case ScreenTag::settings: return press_settings(app, hit, ctx);
    default: return false;
  }
}

host::HostRequest fall_back(QorvatApp& app, host::HitId hit, host::Modifiers modifiers, host::HostCtx& ctx) {
  if (text_box_with_id(app, hit) != nullptr) {
    ask_redraw(ctx);
    return kTaken;
  }
  // A shifted close quits even when the window would only hide.
  if (app.chrome && hit != host::kNoHit && (modifiers & host::kShift) != 0) {
    for (const vimra::widgets::ChromeButton& b : app.chrome->buttons) {
      if (b.hit_id == hit && b.kind == kCloseKind) app.quit_requested = true;
    }
  }
  const host::HostRequest answer = route_click(app, hit, modifiers, ctx.pointer_x, ctx.pointer_y);
  if (answer == kTaken) ask_redraw(ctx);
  return answer;
}

}  // namespace

host::HostRequest QorvatApp::dispatch_action(host::HitId hit, host::Modifiers modifiers, host::HostCtx& ctx) {
  if (proof_prompt != kNoPrompt && press_confirmation(*this, hit, ctx)) return kTaken;
  if (press_pairing(*this, hit, ctx)) return kTaken;
  if (block_index(blocks.panel_back_hit, 1, hit) && press_back(*this, ctx)) return kTaken;
  // A page action that ends the process (Kill) asks the host for the close path.
  if (press_screen_blocks(*this, hit, ctx)) return quit_requested ? host::request::kClose : kTaken;
  if (chrome && hit != host::kNoHit && hit == chrome_title_hit(*this) && press_chrome_title(*this, ctx)) return kTaken;
  if (screen.is(ScreenTag::ready) && press_ready(*this, hit, ctx)) return kTaken;
  if (screen.is(ScreenTag::conversation) && dispatch_seams.conversation_press &&
      dispatch_seams.conversation_press(*this, hit, ctx)) {
    return kTaken;
  }
  return fall_back(*this, hit, modifiers, ctx);
}

}  // namespace qorvat::ui
