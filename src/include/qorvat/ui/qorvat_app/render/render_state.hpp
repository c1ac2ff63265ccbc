#pragma once
// What the render keeps in the application state: the view data its pre stage
// prepares (notices, the settings tab list), the flags the notices and the
// overlays are shown from, the zoom it saw last, and the stages later screens
// plug in (preparers and the call layer).

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/network/updates/update_config.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/background_inputs.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/pages/release_notes_view.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

class QorvatApp;

// One line of the notice stack.
struct Notice {
  std::string text;
  std::uint32_t colour = 0;
  friend bool operator==(const Notice&, const Notice&) = default;
};

// A step of the render's pre stage: it prepares view data before anything is drawn.
using FramePreparer = std::function<void(QorvatApp& app, const vimra::host::HostCtx& ctx)>;

// Draws the call screen over the frame, in place of the screen's content.
using CallLayer = std::function<void(QorvatApp& app, vimra::paint::Canvas& canvas, const vimra::host::HostCtx& ctx,
                                     vimra::host::HitMask* mask)>;

struct RenderFields {
  // Rebuilt by every frame's pre stage.
  std::vector<Notice> notices;
  std::vector<std::uint8_t> settings_tabs;
  // The clock-off notice: shown while set, with the offset in whole seconds
  // (positive: the system clock is behind the consensus time).
  bool clock_off_shown = false;
  std::int64_t clock_off_seconds = 0;
  // The version an update check offers.
  std::optional<network::UpdateVersion> update_offer;
  // This new device was bound into a fleet and waits for the sponsor's confirmation.
  bool join_bound = false;
  // The About page shows the version in words.
  bool about_expanded = false;
  // The call screen was set aside to look at the screen under it.
  bool call_overlay_set_aside = false;
  // The collapsing conversation header's hide amounts: window-chrome strip,
  // header, whole band.
  std::array<float, 3> header_hide{};
  // A zoom gesture changed the zoom while Ctrl or Super was held; the zoom
  // seen by the last frame (NaN before the first).
  bool zoom_dirty = false;
  float last_zoom = std::numeric_limits<float>::quiet_NaN();
  // Logs the stages line for every frame.
  bool render_verbose = false;
  // The pre stage's steps, in order; default_frame_preparers() unless changed.
  std::vector<FramePreparer> frame_preparers;
  // The Ready screen's pill height and kept pictures and names.
  ReadyView ready_view;
  // The Conversation screen's marks, target tables and kept layout.
  ConversationScreen conversation_screen;
  // The Updates page's release notes.
  ReleaseNotesView release_notes_view;
  // The Ideas page's blocks, each wrapped once.
  WrapCache ideas_wrapped;
  // The Base page's paragraphs and lesson cards, each wrapped once per width.
  WrapCache base_page_wrapped;
  // The Fleet page's rows and the state its row actions leave.
  sync::FleetPageFields fleet_page;
  // draw_call_screen unless changed.
  CallLayer call_layer;
  // The call screen's discs, wave field record, colour histories and path colour.
  CallScreenState call_screen_state;
  // Media in conversation rows: envelopes and their workers, rendered lanes
  // and the target tables (the attachment queues are the application's).
  RowMediaState row_media;
  // What the background layer's pixels were last painted from in full; none
  // while they hold anything else (not yet painted, moved by a scroll blit).
  std::optional<BackgroundInputs> background_painted;
};

}  // namespace qorvat::ui
