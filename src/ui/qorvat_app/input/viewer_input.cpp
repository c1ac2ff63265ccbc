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
#include "vimra/host/viewport.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using host::NamedKey;
using Drag = ImageViewer::Drag;

constexpr std::uint32_t kInfoShownColour = 0xffcfb78fu;
constexpr std::size_t kViewerDispatchButtons = 3;

bool inside_view(const ImageViewer& v, float x, float y) {
  return x >= v.left && x < v.left + v.width && y >= v.top && y < v.top + v.height;
}

float split_line(const ImageViewer& v) { return v.left + (1.0f - v.split) * v.width; }

// The image's part of the view: all of it, or left of the split line.
float image_right(const ImageViewer& v) { return v.image_only ? v.left + v.width : split_line(v); }

bool on_image(const ImageViewer& v, float x, float y) {
  return v.has_image && inside_view(v, x, y) && x < image_right(v);
}

// The pan kept where the image still covers the view's centre.
void clamp_pan(ImageViewer& v) {
  v.pan_x = std::clamp(v.pan_x, 0.0f, 1.0f);
  v.pan_y = std::clamp(v.pan_y, 0.0f, 1.0f);
}

// On-screen pixels per image pixel.
float pixel_scale(const ImageViewer& v) { return std::max(view_geometry(v).s, 1e-6f); }

// The zoom that shows one image pixel per screen pixel.
float one_to_one(const ImageViewer& v) {
  const float hs = view_geometry(v).hs;
  return hs > 0.0f ? 1.0f / hs : v.zoom;
}

void pan_by(ImageViewer& v, float dx, float dy) {
  const float s = pixel_scale(v);
  if (v.image_width > 0) v.pan_x -= dx / s / static_cast<float>(v.image_width);
  if (v.image_height > 0) v.pan_y -= dy / s / static_cast<float>(v.image_height);
  clamp_pan(v);
}

void toggle_fitted(ImageViewer& v) {
  v.image_only = !v.image_only;
  v.relayout = true;
  v.fit_pending = true;
  clamp_pan(v);
}

void run_op(QorvatApp& app, ImageViewer& v, const std::function<void(QorvatApp&, ImageViewer&)>& op) {
  if (op) op(app, v);
}

// The exposure the slider's value stands for (−4 to +12 absolute), taken when
// it moved and a picture is there to render again.
void exposure_from_slider(QorvatApp& app, ImageViewer& v, float value) {
  const float target = 16.0f * value - 4.0f - v.exposure_bias;
  if (!v.has_image || std::abs(target - v.exposure) < 1e-4f) return;
  v.exposure = target;
  run_op(app, v, app.dispatch_seams.viewer.rebuild_image);
}

// The viewer's widget with id `h`: one of its twelve buttons or its slider.
host::BasicWidget* viewer_widget(QorvatApp& app, host::HitId h) {
  if (!app.button_strip || h == host::kNoHit) return nullptr;
  if (app.button_strip->slider.hit_id() == h) return &app.button_strip->slider;
  for (vimra::widgets::Button& b : app.button_strip->buttons) {
    if (b.hit_id() == h) return &b;
  }
  return nullptr;
}

// Tells each viewer widget whether the pointer is over it; whether any changed.
bool hover_viewer_widgets(QorvatApp& app, host::HitId h) {
  if (!app.button_strip) return false;
  bool changed = false;
  for (vimra::widgets::Button& b : app.button_strip->buttons) {
    const bool over = b.hit_id() == h;
    if (!b.enabled || b.hovered == over) continue;  // a disabled button keeps its state
    b.set_hovered(over);
    changed = true;
  }
  return changed;
}

// Letter keys; false for a key the viewer leaves alone.
bool viewer_letter(QorvatApp& app, ImageViewer& v, char c, bool shift) {
  switch (c) {
    case 'e': run_op(app, v, app.dispatch_seams.viewer.export_jpeg); return true;
    case 'v': run_op(app, v, app.dispatch_seams.viewer.convert_to_qxd); return true;
    case 'f': toggle_fitted(v); return true;
    case 'h': v.hdr = !v.hdr; return true;
    case 'i':
      v.info_shown = !v.info_shown;
      if (app.button_strip) {
        app.button_strip->buttons[0].set_custom_colour(v.info_shown ? std::optional(kInfoShownColour) : std::nullopt);
      }
      return true;
    case 'n': {
      const bool was = v.image_only;
      v.image_only = !was;
      if (!was) {
        v.pan_x = v.pan_y = 0.5f;
        v.zoom = one_to_one(v);
      }
      v.relayout = true;
      return true;
    }
    case 'r': rotate_view(v, !shift); return true;
    case 'x': v.crop_mode = !v.crop_mode; return true;
    case '+':
    case '=': step_exposure(v, 1); return true;
    case '-': step_exposure(v, -1); return true;
    case '0': step_exposure(v, 0, true); return true;
    case '1': v.zoom = one_to_one(v); return true;
    default: return false;
  }
}

bool viewer_key(QorvatApp& app, ImageViewer& v, const host::KeyEvent& key, const host::HostCtx& ctx) {
  if (key.released) return false;
  if (key.is_named()) {
    if (static_cast<NamedKey>(key.code) != NamedKey::escape) return false;
    if (v.image_only) {
      toggle_fitted(v);
    } else {
      (void)close_viewers(app);
    }
    return true;
  }
  if (ctx.control || ctx.super_key) return false;
  const std::string text = key.text.value_or(key.characters);
  if (text.size() != 1) return false;
  char c = text[0];
  const bool upper = c >= 'A' && c <= 'Z';
  if (upper) c = static_cast<char>(c - 'A' + 'a');
  return viewer_letter(app, v, c, upper || ctx.shift);
}

bool viewer_button(QorvatApp& app, ImageViewer& v, const ce::MouseButton& b, host::HitId h, const host::HostCtx& ctx) {
  const float x = ctx.pointer_x, y = ctx.pointer_y;
  if (b.button != 0) return false;
  if (b.released) {
    if (v.drag == Drag::none) return false;
    v.drag = Drag::none;
    return true;
  }
  if (host::BasicWidget* widget = viewer_widget(app, h)) {
    if (host::PointerTarget* target = widget->as_pointer()) (void)target->on_click(x, y, ctx.modifiers());
    run_op(app, v, app.dispatch_seams.viewer.poll_buttons);
    vimra::widgets::Slider& slider = app.button_strip->slider;
    if (widget == &slider && v.has_image) {
      v.drag = Drag::exposure;
      exposure_from_slider(app, v, slider.set_from_pointer(x));
    }
    return true;
  }
  if (!inside_view(v, x, y)) return false;
  if (!v.image_only) {
    const float reach = 0.25f * std::ceil(std::min(v.width, v.height) / 32.0f);
    if (std::abs(x - split_line(v)) <= reach) {
      v.drag = Drag::split;
      return true;
    }
    if (x > split_line(v)) return false;
  }
  if (!on_image(v, x, y)) return false;
  v.drag = v.crop_mode ? Drag::crop_corner : Drag::pan;
  v.last_x = x;
  v.last_y = y;
  return true;
}

bool viewer_move(QorvatApp& app, ImageViewer& v, float x, float y, host::HitId h, host::HostCtx& ctx) {
  switch (v.drag) {
    case Drag::exposure:
      if (app.button_strip && app.button_strip->slider.enabled) {
        exposure_from_slider(app, v, app.button_strip->slider.set_from_pointer(x));
      }
      return true;
    case Drag::split: drag_split(v, x); return true;
    case Drag::pan:
      pan_by(v, x - v.last_x, y - v.last_y);
      v.last_x = x;
      v.last_y = y;
      return true;
    case Drag::none:
      // The ordinary pointer handling goes on; a hover change repaints.
      if (hover_viewer_widgets(app, h)) ask_redraw(ctx);
      return false;
    default: return true;
  }
}

bool viewer_wheel(ImageViewer& v, const ce::Wheel& w, float x, float y) {
  if (!inside_view(v, x, y)) return false;
  if (w.pixel_delta) {
    pan_by(v, w.dx, w.dy);
  } else {
    zoom_view_at(v, host::wheel_zoom_factor(w.dy), x, y);
  }
  return true;
}

host::HitId viewer_hit_under(const QorvatApp& app, float x, float y) { return app.chrome ? app.chrome->hit_at(x, y) : host::kNoHit; }

}  // namespace

void step_exposure(ImageViewer& viewer, int steps, bool reset) noexcept {
  // The exposure (not exposure + bias) is counted in whole thirds, so three
  // steps make exactly one stop whatever the bias; a slider's value off the
  // thirds keeps its remainder.
  float exposure = 0.0f;
  if (!reset) {
    const float thirds = std::round(viewer.exposure * 3.0f);
    const float off_thirds = viewer.exposure - thirds / 3.0f;
    exposure = (thirds + static_cast<float>(steps)) / 3.0f + off_thirds;
  }
  viewer.exposure = clamp_exposure(viewer, exposure);
}

float clamp_exposure(const ImageViewer& viewer, float exposure) noexcept {
  return std::clamp(exposure + viewer.exposure_bias, kExposureMin, kExposureMax) - viewer.exposure_bias;
}

void drag_split(ImageViewer& viewer, float x) noexcept {
  viewer.split = std::clamp(1.0f - (x - viewer.left) / std::max(viewer.width, 1.0f), kSplitMin, kSplitMax);
  viewer.relayout = true;
}

void zoom_view_at(ImageViewer& v, float factor, float x, float y) noexcept {
  const float cx = 0.5f * (v.left + image_right(v)), cy = v.top + 0.5f * v.height;
  const float before = pixel_scale(v);
  v.zoom = std::max(v.zoom * factor, 1e-6f);
  const float after = pixel_scale(v);
  if (v.image_width == 0 || v.image_height == 0) return;
  // The point's offset from the centre in image pixels shrinks or grows with the scale.
  const float ix = (x - cx) / before, iy = (y - cy) / before;
  v.pan_x += (ix - (x - cx) / after) / static_cast<float>(v.image_width);
  v.pan_y += (iy - (y - cy) / after) / static_cast<float>(v.image_height);
  clamp_pan(v);
}

std::optional<std::array<std::uint8_t, 32>> ImageRowWalk::next_image_row() {
  while (at_ < rows_.size()) {
    const MessageRow& r = rows_[at_++];
    if (r.deleted || !r.file || !r.attachment) continue;
    if (r.attachment->attach_kind != 1 && r.attachment->attach_kind != 2) continue;
    const auto& hash = r.file->file_hash;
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
      if (named == NamedKey::arrow_left || named == NamedKey::arrow_right) return std::nullopt;
      if (named == NamedKey::escape && ctx.shift) return std::nullopt;
    }
    finished = viewer_key(app, v, k->key, ctx);
  } else if (const auto* b = std::get_if<ce::MouseButton>(&event)) {
    const host::HitId h = viewer_hit_under(app, ctx.pointer_x, ctx.pointer_y);
    if (block_index(app.blocks.viewer_hit_base, kViewerDispatchButtons, h)) return std::nullopt;
    finished = viewer_button(app, v, *b, h, ctx);
  } else if (const auto* m = std::get_if<ce::PointerMoved>(&event)) {
    finished = viewer_move(app, v, m->x, m->y, viewer_hit_under(app, m->x, m->y), ctx);
  } else if (const auto* w = std::get_if<ce::Wheel>(&event)) {
    finished = viewer_wheel(v, *w, ctx.pointer_x, ctx.pointer_y);
  }
  if (!finished) return std::nullopt;
  // Escape may have closed the viewer.
  if (slot && slot->save_requested) {
    slot->save_requested = false;
    save_viewed_attachment(app);
  }
  app.needs_redraw = true;
  ask_redraw(ctx);
  return kTaken;
}

}  // namespace qorvat::ui
