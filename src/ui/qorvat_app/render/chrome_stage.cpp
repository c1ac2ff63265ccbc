/*
 * Keeps the cached window chrome plane current and blends it into the frame. prepare_chrome_title
 * derives the title from the current screen, and chrome_stage draws the frame and watches press,
 * accent and offset; a change in any of them sets the plane's dirty flag. chrome_stage repaints a
 * dirty plane when it can, and composite_chrome_layer blits the painted rows. Prepare the title
 * before chrome_stage, or its change waits for a later repaint.
 */
#include "qorvat/ui/qorvat_app/render/chrome_stage.hpp"

#include <cmath>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "vimra/group/blit.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/host/debug_switches.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::DebugSwitch;

// Takes the larger of two counts. During a live session this device's own key is left out of the
// stored count. One is taken off the attested count, which stops at 0 instead of wrapping. With 3
// recent and 5 attested the result is max(3, 4) = 4.
std::uint64_t peer_count(QorvatApp& app) {
  std::uint64_t recent = 0;
  if (app.peer_store) {
    const ::zemk::DeviceSigner* device = app.services->device_keys();
    recent = app.live_session && device != nullptr
                 ? recent_peer_count_excluding(*app.peer_store, device->ed25519().public_key())
                 : recent_peer_count(*app.peer_store);
  }
  const std::uint64_t reported = app.attested_peer_count > 0 ? app.attested_peer_count - 1 : 0;
  return std::max(recent, reported);
}

// Without a valid contact index the group line is used, then a fixed text. A sibling gets its
// fleet device name only during a live session; otherwise it is named like other contacts.
std::string contact_title(QorvatApp& app) {
  const std::optional<std::size_t> index = current_contact_index(app);
  if (!index || *index >= app.contacts.size()) {
    // An open group stands in for the contact with its one-line caption.
    if (app.conversation_screen.molecule_line) return *app.conversation_screen.molecule_line;
    return ui_text(ui_key<169>()).to_string();
  }
  const types::Contact& c = app.contacts[*index];
  if (c.sibling && app.live_session) {
    return fleet_device_name(c.pubkey.value_or(c.id), c.identity_key, app.settings ? &*app.settings : nullptr);
  }
  return shown_contact_name(c);
}

vimra::host::LayerPlane* chrome_plane(QorvatApp& app) {
  if (!app.chrome || app.app_plane_b >= app.chrome->planes.size()) return nullptr;
  return &app.chrome->planes[app.app_plane_b];
}

void mark_chrome_dirty(QorvatApp& app) {
  if (vimra::host::LayerPlane* p = chrome_plane(app)) p->dirty = true;
}

// The collapsing header moves the badge and the title with it.
float badge_offset(const QorvatApp& app) {
  // The offset applies only to an uncovered conversation screen; a viewer or a call layer pins it
  // to 0.
  if (!app.screen.is(ScreenTag::conversation) || app.image_viewer_open || app.conversation_screen.text_viewer ||
      call_layer_shown(app)) {
    return 0;
  }
  if (!app.chrome || (!app.chrome->backdrop && !app.chrome->accent)) return 0;
  // Rounding keeps the shift on whole pixels: 12.6 hidden gives -13.
  return -std::round(app.header_hide[0]);
}

}  // namespace

bool call_layer_shown(const QorvatApp& app) {
  if (!app.call) return false;
  // A ringing call is shown even when the overlay was set aside; in other phases that flag hides
  // it.
  const bool ringing_in = wave::call_phase(*app.call, app.call_answered) == wave::CallPhase::ringing;
  return ringing_in || !app.call_overlay_set_aside;
}

std::string chrome_title(QorvatApp& app) {
  // Unlike call_layer_shown, this ignores the phase: a ringing call that was set aside still
  // leaves the screen's own title.
  if (app.call && !app.call_overlay_set_aside) return {};
  switch (app.screen.tag) {
    case ScreenTag::launch:
    case ScreenTag::searching:
    case ScreenTag::add_device:
    case ScreenTag::connected: return ui_text(ui_key<81>()).to_string();
    case ScreenTag::ready: return ui_text(ui_key<80>(peer_count(app))).to_string();
    case ScreenTag::conversation:
    case ScreenTag::contact_panel:
    case ScreenTag::molecule_panel: return contact_title(app);
    case ScreenTag::settings: return {};
  }
  return {};
}

void prepare_chrome_title(QorvatApp& app) {
  if (!app.chrome) return;
  std::string title = chrome_title(app);
  if (title == app.chrome->title) return;
  app.chrome->title = std::move(title);
  mark_chrome_dirty(app);
}

void chrome_stage(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::host::HostCtx& ctx,
                  const vimra::paint::PixelRect& clip) {
  if (!app.chrome) return;
  vimra::host::ChromeLayer& chrome = *app.chrome;
  const bool skip_chrome = vimra::host::debug_on(DebugSwitch::skip_chrome);
  vimra::host::draw_window_frame(canvas, ctx.mask_plane, chrome, skip_chrome, clip);
  const bool pressed = ctx.pressed_id != vimra::host::kNoHit && ctx.pressed_id == chrome.buttons[3].hit_id;
  if (pressed != chrome.title_pressed) {
    chrome.title_pressed = pressed;
    mark_chrome_dirty(app);
  }
  // The tick changed the badge's picture or accent.
  if (chrome.accent_dirty) {
    chrome.accent_dirty = false;
    mark_chrome_dirty(app);
  }
  const float offset = badge_offset(app);
  // badge_offset returns rounded values, so this exact comparison triggers a repaint only when the
  // shift changes by a whole pixel.
  if (offset != chrome.offset) {
    chrome.offset = offset;
    mark_chrome_dirty(app);
  }
  vimra::host::LayerPlane* plane = chrome_plane(app);
  if (plane == nullptr) return;
  // The repaint clears the whole hit mask, so it waits for a whole frame.
  if (plane->dirty && ctx.text != nullptr && clip == canvas.bounds()) {
    vimra::host::repaint_chrome_layer(chrome, app.app_plane_b, *ctx.text,
                                      {skip_chrome, vimra::host::debug_on(DebugSwitch::skip_controls)});
    plane->dirty = false;
  } else {
    // A partial frame, or one without text, leaves the plane dirty and asks for another redraw so
    // the repaint is not lost. The existing ids are restored within the clip meanwhile.
    if (plane->dirty) app.needs_redraw = true;
    vimra::host::restore_chrome_ids(chrome, clip);
  }
}

void composite_chrome_layer(QorvatApp& app, const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& clip) {
  vimra::host::LayerPlane* plane = chrome_plane(app);
  if (plane == nullptr) return;
  const std::size_t w = canvas.width();
  const std::size_t rows = std::min(app.chrome->painted_rows, canvas.height());
  // A plane smaller than the painted rows at this width is skipped, because first() below needs
  // that many pixels: 40 rows at width 1000 need 40000.
  if (rows == 0 || plane->pixels.size() < rows * w || clip.empty()) return;
  vimra::group::blit_group_image(std::span<const std::uint32_t>(plane->pixels).first(rows * w), 0, 0,
                                 static_cast<float>(w), static_cast<float>(rows), 0, canvas.pixels(), w,
                                 canvas.height(), clip);
  canvas.grow_damage(vimra::paint::intersect(clip, {0, 0, w, rows}));
}

}  // namespace qorvat::ui
