/*
 * Routes chrome events to the image viewer of a conversation and turns them into changes of its
 * state. route_viewer_event decides whether the viewer may have an event, then hands it to the
 * key, button, move or wheel handler; an empty answer leaves it to the ordinary handling. A press
 * starts a drag, moves carry it on and a release ends it, with ImageViewer::drag as the state
 * between events. Mapping, export and conversion go out through app.dispatch_seams, while quarter
 * turns are asked for here and posted after the handler. step_viewer_image walks the
 * conversation's rows to a neighbouring image.
 */
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "qorvat/ui/qorvat_app/driver/attachment_save.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "vimra/host/viewport.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using host::NamedKey;
using Drag = ImageViewer::Drag;

constexpr std::size_t kViewerDispatchButtons = 3;

bool inside_view(const ImageViewer& v, float x, float y) {
  return x >= v.left && x < v.left + v.width && y >= v.top && y < v.top + v.height;
}

// The zoom that shows one image pixel per window pixel.
float one_to_one(const ImageViewer& v) { return 1.0f / view_geometry(v).hs; }

void run_op(QorvatApp& app, ImageViewer& v, const std::function<void(QorvatApp&, ImageViewer&)>& op) {
  if (op) op(app, v);
}

// Called after a change of exposure, HDR or clipping, which alter the mapped pixels.
void rebuild(QorvatApp& app, ImageViewer& v) { run_op(app, v, app.dispatch_seams.viewer.rebuild_image); }

// The two fields must agree, so the drag is changed through here alone.
void set_drag(ImageViewer& v, Drag drag) {
  v.drag = drag;
  v.crop_drag = drag == Drag::crop_corner;
}

// The viewer's widget with id `h`: one of its twelve buttons or its slider.
host::BasicWidget* viewer_widget(ImageViewer& v, host::HitId h) {
  if (h == host::kNoHit) return nullptr;
  if (v.slider.hit_id() == h) return &v.slider;
  for (vimra::widgets::Button& b : viewer_widget_refs(v)) {
    if (b.hit_id() == h) return &b;
  }
  return nullptr;
}

// Tells each of the twelve buttons whether the pointer is over it; whether any changed.
bool hover_viewer_widgets(ImageViewer& v, host::HitId h) {
  bool changed = false;
  for (vimra::widgets::Button& b : viewer_widget_refs(v)) {
    const bool over = b.hit_id() == h;
    if (!b.enabled || b.hovered == over) continue;  // a disabled button keeps its state
    b.set_hovered(over);
    changed = true;
  }
  return changed;
}

void flip_info(ImageViewer& v) {
  v.info_shown = !v.info_shown;
  if (v.controls.size() > viewer_slot::kInfo) highlight_button(v.controls[viewer_slot::kInfo], v.info_shown, kViewerModeOn);
}

void flip_image_only(ImageViewer& v) {
  // The zoom is the caller's affair: keys f and Escape fit the picture anew, key n goes to 1:1 on
  // the way in and leaves zoom and pan as they are on the way out.
  v.image_only = !v.image_only;
  v.relayout = true;
}

// Key v: the conversion's outcome on standard error and in the toast.
void convert_and_report(QorvatApp& app, ImageViewer& v) {
  if (app.dispatch_seams.viewer.convert_to_qxd) app.dispatch_seams.viewer.convert_to_qxd(app, v);
}

// Letter keys; false for a key the viewer leaves alone.
bool viewer_letter(QorvatApp& app, ImageViewer& v, char c, bool shift) {
  // Letters come in here in lower case. Answering true for a key that changed nothing still keeps
  // it from the application.
  switch (c) {
    case 'e': run_op(app, v, app.dispatch_seams.viewer.export_jpeg); return true;
    case 'v': convert_and_report(app, v); return true;
    case 'f':
      flip_image_only(v);
      fit_view(v);
      return true;
    case 'h':
      toggle_hdr(v);
      rebuild(app, v);
      return true;
    case 'i': flip_info(v); return true;
    case 'n':
      flip_image_only(v);
      if (v.image_only) {
        v.pan_x = v.pan_y = 0.5f;
        // Worked out after the flip, because hs depends on the space the image has.
        v.zoom = one_to_one(v);
      }
      return true;
    case 'r': ask_quarter_turn(v, !shift); return true;
    case 'x': (void)toggle_crop(v); return true;
    case '+':
    case '=':
      // step_exposure answers false when the exposure did not move, at an end of its range or
      // without samples; then there is nothing to map.
      if (step_exposure(v, 1, kExposureStep)) rebuild(app, v);
      return true;
    case '-':
      if (step_exposure(v, 1, -kExposureStep)) rebuild(app, v);
      return true;
    case '0':
      if (step_exposure(v, 0, 0.0f)) rebuild(app, v);
      return true;
    case '1': v.zoom = one_to_one(v); return true;
    default: return false;
  }
}

bool viewer_key(QorvatApp& app, ImageViewer& v, const host::KeyEvent& key, const host::HostCtx& ctx) {
  if (key.released) return false;
  if (key.is_named()) {
    if (static_cast<NamedKey>(key.code) != NamedKey::escape) return false;
    // close_viewers may empty the slot that v refers to, so v is not touched after it.
    if (v.image_only) {
      flip_image_only(v);
      fit_view(v);
    } else {
      (void)close_viewers(app);
    }
    return true;
  }
  if (ctx.control || ctx.super_key) return false;
  const std::string text = key.text.value_or(key.characters);
  // One byte only: an empty text and a character of several UTF-8 bytes are left alone.
  if (text.size() != 1) return false;
  char c = text[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return viewer_letter(app, v, c, ctx.shift);
}

void start_slider_drag(QorvatApp& app, ImageViewer& v, float x) {
  set_drag(v, Drag::exposure);
  if (on_exposure_slider(v, v.slider.set_from_pointer(x))) rebuild(app, v);
}

// The order decides who gets a press where areas overlap: widgets, the divider, the panel's slider
// and navigator, and last the image.
bool viewer_press(QorvatApp& app, ImageViewer& v, host::HitId h, const host::HostCtx& ctx) {
  const float x = ctx.pointer_x, y = ctx.pointer_y;
  if (host::BasicWidget* widget = viewer_widget(v, h)) {
    if (host::PointerTarget* target = widget->as_pointer()) (void)target->on_click(x, y, ctx.modifiers());
    run_op(app, v, app.dispatch_seams.viewer.poll_buttons);
    if (widget == &v.slider && !v.linear_rgb.empty()) start_slider_drag(app, v, x);
    return true;
  }
  if (!inside_view(v, x, y)) return false;
  if (!v.image_only) {
    // split is the panel's share of the width, measured from the right: with 800 wide and 0.25 the
    // divider is at 600.
    const float e = v.left + (1.0f - v.split) * v.width;
    // The reach to either side grows with the smaller side of the view: for 800 × 600 it is
    // ceil(18.75) / 4 = 4.75 pixels.
    if (std::abs(x - e) <= std::ceil(std::min(v.width, v.height) / 32.0f) / 4.0f) {
      set_drag(v, Drag::split);
      return true;
    }
    if (x > e) {
      const std::array<PanelRect, 6> r = layout_viewer_panel(v, ctx.viewport.harmonic, ctx.viewport.zoom);
      const PanelRect& r3 = r[3];
      const bool in_r3 = x >= static_cast<float>(r3.x) && x < static_cast<float>(r3.x + r3.width) &&
                         y >= static_cast<float>(r3.y) && y < static_cast<float>(r3.y + r3.height);
      if (in_r3 && !v.linear_rgb.empty()) {
        start_slider_drag(app, v, x);
        return true;
      }
      if (navigator_point_at(v, ctx.viewport.harmonic, ctx.viewport.zoom, x, y)) {
        set_drag(v, Drag::navigator);
        jump_to_navigator_point(v, ctx.viewport.harmonic, ctx.viewport.zoom, x, y);
        return true;
      }
      return false;
    }
  }
  if (!hit_image_area(v, x, y)) return false;
  // With a crop set, a press anywhere on the image takes the nearest corner to the pointer, so a
  // drag cannot pan until the crop is gone.
  if (v.crop) {
    const auto [ix, iy] = screen_to_image_point(v, x, y);
    v.crop_corner = nearest_crop_corner(v, ix, iy);
    set_drag(v, Drag::crop_corner);
    on_crop_drag(v, v.crop_corner, ix, iy);
  } else {
    set_drag(v, Drag::pan);
    // The first move's delta counts from here; a stale point would make the picture jump.
    v.last_x = x;
    v.last_y = y;
  }
  return true;
}

bool viewer_button(QorvatApp& app, ImageViewer& v, const ce::MouseButton& b, host::HitId h, const host::HostCtx& ctx) {
  if (b.button != 0) return false;
  if (!b.released) return viewer_press(app, v, h, ctx);
  // A release is the viewer's only if it ends a drag, wherever the pointer is.
  if (v.drag == Drag::none) return false;
  set_drag(v, Drag::none);
  return true;
}

bool viewer_move(QorvatApp& app, ImageViewer& v, float x, float y, host::HitId h, host::HostCtx& ctx) {
  switch (v.drag) {
    case Drag::exposure:
      if (v.slider.enabled && on_exposure_slider(v, v.slider.set_from_pointer(x))) rebuild(app, v);
      return true;
    case Drag::navigator:
      jump_to_navigator_point(v, ctx.viewport.harmonic, ctx.viewport.zoom, x, y);
      return true;
    case Drag::split: drag_split(v, x); return true;
    case Drag::crop_corner: {
      const auto [ix, iy] = screen_to_image_point(v, x, y);
      on_crop_drag(v, v.crop_corner, ix, iy);
      return true;
    }
    case Drag::pan:
      pan_view_by(v, x - v.last_x, y - v.last_y);
      v.last_x = x;
      v.last_y = y;
      return true;
    case Drag::none: {
      // The ordinary pointer handling goes on; what the pointer shows repaints.
      bool redraw = false;
      if (v.info_shown && v.image_width != 0) {
        const auto under = pixel_under_point(v, x, y);
        // Compares whole pixels, so a move within one image pixel asks for no repaint.
        if (under != v.hover_pixel) {
          v.hover_pixel = under;
          redraw = true;
        }
      }
      if (hover_viewer_widgets(v, h)) redraw = true;
      // The answer is false, so route_viewer_event will not ask for the repaint that the hover
      // needs.
      if (redraw) {
        app.needs_redraw = true;
        ask_redraw(ctx);
      }
      return false;
    }
  }
  return false;
}

bool viewer_wheel(ImageViewer& v, const ce::Wheel& w, float x, float y) {
  if (!inside_view(v, x, y)) return false;
  if (w.pixel_delta) {
    pan_view_by(v, w.dx, w.dy);
  } else {
    zoom_view_at(v, host::wheel_zoom_factor(w.dy), x, y);
  }
  return true;
}

host::HitId viewer_hit_under(const QorvatApp& app, float x, float y) { return app.chrome ? app.chrome->hit_at(x, y) : host::kNoHit; }

}  // namespace

void poll_viewer_buttons(QorvatApp& app, ImageViewer& v) {
  // Slots are reached by index, so an incomplete set of buttons is not read at all.
  if (v.controls.size() < viewer_slot::kCount) return;
  namespace vb = viewer_slot;
  for (std::size_t i = 0; i < vb::kCount; ++i) {
    if (!v.controls[i].take_press()) continue;
    vimra::widgets::Button& b = v.controls[i];
    switch (i) {
      case vb::kOneToOne: v.zoom = one_to_one(v); break;
      case vb::kFit: fit_view(v); break;
      case vb::kExport: run_op(app, v, app.dispatch_seams.viewer.export_jpeg); break;
      case vb::kInfo: flip_info(v); break;
      case vb::kHdr:
        toggle_hdr(v);
        rebuild(app, v);
        break;
      case vb::kCrop: (void)toggle_crop(v); break;
      case vb::kCcw: ask_quarter_turn(v, false); break;
      case vb::kCw: ask_quarter_turn(v, true); break;
      case vb::kXAxis:
        v.plot_x_log = !v.plot_x_log;
        label_button(b, v.plot_x_log ? "X Log" : "X Lin");
        break;
      case vb::kYAxis:
        v.plot_y_log = !v.plot_y_log;
        label_button(b, v.plot_y_log ? "Y Log" : "Y Lin");
        break;
      case vb::kClip:
        v.clip = !v.clip;
        highlight_button(b, v.clip, kViewerClipOn);
        rebuild(app, v);
        break;
      case vb::kSource:
        v.plot_raw = !v.plot_raw;
        label_button(b, v.plot_raw ? "Raw" : "Out");
        break;
      default: break;
    }
  }
  app.needs_redraw = true;
}

void drag_split(ImageViewer& viewer, float x) noexcept {
  // The max keeps a view without width from dividing by zero. With left 0 and width 800, x = 700
  // gives 0.125 and x = 790 gives 0.0125, raised to kSplitMin.
  viewer.split = std::clamp(1.0f - (x - viewer.left) / std::max(viewer.width, 1.0f), kSplitMin, kSplitMax);
  viewer.relayout = true;
}

std::optional<std::array<std::uint8_t, 32>> ImageRowWalk::next_image_row() {
  while (at_ < rows_.size()) {
    // at_ moves on before the row is judged, so the next call starts behind it, whether the row
    // was returned or passed over.
    const MessageRow& r = rows_[at_++];
    if (r.deleted || !r.file || !r.attachment) continue;
    if (r.attachment->attach_kind != 1 && r.attachment->attach_kind != 2) continue;
    const auto& hash = r.file->file_hash;
    // The lowest bit says the blob is here; without a blob_state_ function known_ alone decides.
    const bool held = blob_state_ && (blob_state_(hash) & 1) != 0;
    if (held || std::ranges::find(known_, hash) != known_.end()) return hash;
  }
  return std::nullopt;
}

void step_viewer_image(QorvatApp& app, int direction) {
  const std::optional<ImageViewer>& viewer = app.conversation_screen.image_viewer;
  if (!viewer) return;
  const auto contact = std::ranges::find(app.contacts, viewer->peer, &types::Contact::id);
  if (contact == app.contacts.end()) return;
  const auto index = static_cast<std::size_t>(contact - app.contacts.begin());
  const conversation::Conversation* c = conversation_for_contact(app, index);
  if (c == nullptr) return;
  const ConversationScreen& v = app.conversation_screen;
  ImageRowWalk walk(c->rows, v.seams.blob_state, v.delivered_blobs);
  std::optional<std::array<std::uint8_t, 32>> previous, found;
  // Example with images A, B, C and B shown: A becomes `previous`, and at B a negative direction
  // takes it. Otherwise the flag is set and the next round takes C. With A and a step back, or C
  // and a step on, `found` stays empty and the viewer is left as it is.
  bool current_seen = false;
  while (const auto hash = walk.next_image_row()) {
    if (current_seen) {
      found = hash;
      break;
    }
    if (*hash == viewer->hash) {
      current_seen = true;
      if (direction < 0) {
        found = previous;
        break;
      }
    }
    previous = hash;
  }
  if (!found) return;
  conversation::RowFile file;
  file.file_hash = *found;
  // Fills in the row's other file fields; with several rows of the same hash the last one wins.
  for (const MessageRow& r : c->rows) {
    if (r.file && r.file->file_hash == *found) file = *r.file;
  }
  if (app.dispatch_seams.open_attachment_viewer) app.dispatch_seams.open_attachment_viewer(app, index, file);
}

std::optional<host::HostRequest> route_viewer_event(QorvatApp& app, const host::ChromeEvent& event,
                                                    host::HostCtx& ctx) {
  std::optional<ImageViewer>& slot = app.conversation_screen.image_viewer;
  if (!slot || slot->loading || !app.screen.is(ScreenTag::conversation)) return std::nullopt;
  ImageViewer& v = *slot;
  bool finished = false;
  if (const auto* k = std::get_if<ce::Key>(&event)) {
    if (k->key.is_named()) {
      const auto named = static_cast<NamedKey>(k->key.code);
      // The arrows step between images and not within one, so they are left to the ordinary key
      // handling.
      if (named == NamedKey::arrow_left || named == NamedKey::arrow_right) return std::nullopt;
      if (named == NamedKey::escape && ctx.shift) return std::nullopt;
    }
    finished = viewer_key(app, v, k->key, ctx);
  } else if (const auto* b = std::get_if<ce::MouseButton>(&event)) {
    const host::HitId h = viewer_hit_under(app, ctx.pointer_x, ctx.pointer_y);
    // These buttons may lie over the image, so they must be sorted out before viewer_button could
    // begin a drag beneath them.
    if (block_index(app.blocks.viewer_hit_base, kViewerDispatchButtons, h)) return std::nullopt;
    if (app.chrome && app.chrome->is_chrome_button(h)) return std::nullopt;
    finished = viewer_button(app, v, *b, h, ctx);
  } else if (const auto* m = std::get_if<ce::PointerMoved>(&event)) {
    finished = viewer_move(app, v, m->x, m->y, viewer_hit_under(app, m->x, m->y), ctx);
  } else if (const auto* w = std::get_if<ce::Wheel>(&event)) {
    finished = viewer_wheel(v, *w, ctx.pointer_x, ctx.pointer_y);
  }
  if (!finished) return std::nullopt;
  // Escape may have closed the viewer.
  if (slot && slot->save_requested) {
    // Cleared before the save, so one request starts one save.
    slot->save_requested = false;
    save_viewed_attachment(app);
  }
  // A quarter turn asked for goes to the worker now.
  post_viewer_work(app);
  app.needs_redraw = true;
  ask_redraw(ctx);
  return kTaken;
}

}  // namespace qorvat::ui
