/*
 * Prepares and draws the screen of a running call. Before drawing, a preparation step refreshes
 * the state kept between frames: timer text, avatar discs, wave field and halo history. Drawing
 * then takes a snapshot of the call, lets it decide the look, computes the geometry and paints
 * parties, texts and buttons, followed by either the video pictures or the wave field. Both steps
 * must use the same size and scale, since discs and field are painted only if they fit the current
 * geometry. Field paints are timed and logged in batches.
 */
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/field_paint_timing.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/qorvat_app/wave_field/seeded_jitter.hpp"
#include "qorvat/ui/qorvat_app/wave_field/video_frame.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/par/pool_threads.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::Canvas;
using vimra::paint::PixelRect;
using wave::CallPhase;

// Turns OrvenTime tick counts into seconds for the call timer and the glow's motion; a rate other
// than the clock's own would make both run fast or slow.
constexpr std::int64_t kCallTicksPerSecond = 1'420'407'826;

// Null without a call, or when the other party is not among the contacts. The pointer leads into
// app.contacts and is good only while that list is unchanged.
const types::Contact* call_peer(const QorvatApp& app) {
  if (!app.call) return nullptr;
  const auto it = std::ranges::find(app.contacts, app.call->peer_party, &types::Contact::identity_key);
  return it == app.contacts.end() ? nullptr : &*it;
}

// The answer holds for the moment of the read, so draw_pictures tests each frame again inside its
// own reads.
bool has_picture(const wave::PictureSlot& slot) {
  return slot.read([](const std::optional<wave::VideoFrame>& f) { return f.has_value(); });
}

// BLAKE3 of the peer id followed by ours: the seed of the party colour and the glow.
std::optional<std::array<std::uint8_t, 32>> party_key(AppState& app, const types::Contact* peer) {
  // Without a known peer or an own id there is no key, and draw_parties then omits the glow and
  // writes the name in the standard text colour.
  if (peer == nullptr) return std::nullopt;
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  if (!own) return std::nullopt;
  return party_colour_key(peer->identity_key, *own);
}

// Null when the app has not created that button; the caller then skips it. The double dereference
// goes through the pointer and then the optional, so callers change the app's own button and not a
// copy.
vimra::widgets::Button* button_of(QorvatApp& app, CallButton which) {
  std::optional<vimra::widgets::Button>* b = nullptr;
  switch (which) {
    case CallButton::reject: b = &app.reject_button; break;
    case CallButton::primary: b = &app.wave_reply_button; break;
    case CallButton::decline: b = &app.decline_button; break;
    case CallButton::back_to_contact: b = &app.back_to_contact_button; break;
    case CallButton::beam: b = &app.beam_button; break;
  }
  return b != nullptr && *b ? &**b : nullptr;
}

// Sets the button's look (marking it for repaint only on a change) and paints
// it. The glow's unit is the label's size (the focus glow decays by it), and
// the glow colour is the face the button takes while hovered or pressed.
void place_button(vimra::widgets::Button& b, const CallButtonLook& look, float cx, float cy, float w, float h, float s,
                  vimra::text::TextRenderer& renderer, Canvas& canvas, const PixelRect& clip,
                  vimra::host::HitMask* mask) {
  if (b.label != look.label) b.set_label(look.label);
  if (b.custom_colour != look.face) b.set_custom_colour(look.face);
  // The look gives this in layout units: 0.5 at s = 40 makes a label of 20 pixels.
  const float label_size = look.glow * s;
  if (b.label_size != label_size) b.set_label_size(label_size);
  set_glow_colour(b, look.glow_colour);
  b.set_rect(cx, cy, w, h);
  vimra::paint::paint_squircle_button(b, renderer, canvas, clip, mask, b.hit_id());
}

// Pixel side of a square avatar, rounded from the diameter and at least 2: a radius of 40.3 gives
// 81. prepare_call_screen builds the discs with this and draw_parties checks them against it, so
// both must go through here.
std::size_t disc_side(double radius) { return std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(2.0 * radius))); }

void draw_parties(QorvatApp& app, Canvas& canvas, vimra::text::TextRenderer& renderer, const PixelRect& clip,
                  const CallFacts& facts, const CallScreenLook& look, const CallGeometry& g, const types::Contact* peer) {
  CallScreenState& st = app.call_screen_state;
  const auto r = static_cast<float>(g.radius);
  const std::optional<std::array<std::uint8_t, 32>> key = party_key(app, peer);
  const std::uint32_t name_colour = look.name_in_party_colour && key ? party_colour(*key) : theme::kTextStrong;
  if (look.parties_shown) {
    const std::size_t side = disc_side(g.radius);
    // The buffer holds three bytes a pixel, 19,200 for a side of 80. A disc built for another
    // size, or not yet built, is skipped, because reading it with this side would shear the rows
    // or run past its end.
    if (look.own_disc && st.discs.own.rgb.size() == side * side * 3) {
      draw_avatar_disc(canvas, st.discs.own.rgb, side, static_cast<float>(g.own[0]), static_cast<float>(g.own[1]), r);
    }
    if (look.peer_disc && st.discs.peer.rgb.size() == side * side * 3) {
      draw_avatar_disc(canvas, st.discs.peer.rgb, side, static_cast<float>(g.peer[0]), static_cast<float>(g.peer[1]), r);
    }
    // The halo reaches a tenth of the radius beyond the disc, at least 2 pixels, plus one more: 5
    // for a radius of 40, 3 for a radius of 10.
    const float ring = std::max(0.1f * r, 2.0f) + 1.0f;
    if (look.peer_halo) {
      vimra::paint::fill_circle(canvas, strip_head_colour(st.halo.strips, false), clip, static_cast<float>(g.peer[0]),
                                static_cast<float>(g.peer[1]), r + ring);
    }
    if (look.own_halo) {
      vimra::paint::fill_circle(canvas, strip_head_colour(st.halo.strips, true), clip, static_cast<float>(g.own[0]),
                                static_cast<float>(g.own[1]), r + ring);
    }
  }
  if (look.glow && key) {
    // The motion is a function of key and time alone, so no animation state is kept between
    // frames.
    const double seconds = static_cast<double>(qxd::OrvenTime::now(app.clock())) / static_cast<double>(kCallTicksPerSecond);
    const Jitter j = seeded_jitter(*key, seconds);
    // A z of 0.5 gives an alpha of 68. Clamping comes before the cast because converting a
    // negative float to an unsigned integer is undefined.
    const auto alpha = static_cast<std::uint32_t>(std::clamp(std::trunc(j.z * 56.0f + 40.0f), 0.0f, 255.0f));
    // Keeps the party colour's lower 24 bits and puts the computed alpha in the top byte.
    const std::uint32_t colour = alpha << 24 | (party_colour(*key) & 0x00FFFFFFu);
    // The factor 0.0234375 is 1.5 / 64, so at a radius of 64 a dx of 1 shifts the glow by 1.5
    // pixels, and a w of 0 gives it a radius of 65, just wider than the disc.
    vimra::paint::fill_circle(canvas, colour, clip, static_cast<float>(g.peer[0]) + j.dx * r * 0.0234375f,
                              static_cast<float>(g.peer[1]) + j.dy * r * 0.0234375f, (j.w + 65.0f) * r / 64.0f);
  }
  if (look.parties_shown) {
    // Recovers the layout scale by taking a button as 2.4 units high: a height of 48 gives 20 and
    // a name size of 21. Changing that proportion in call_geometry would resize the name too.
    const float s = static_cast<float>(g.button_h / 2.4);
    renderer.draw_run(canvas, facts.peer_name, vimra::text::TextStyle{"Open Sans", 1.05f * s, name_colour},
                      clip, static_cast<float>(g.name[0]), static_cast<float>(g.name[1]));
  }
}

void draw_texts(Canvas& canvas, vimra::text::TextRenderer& renderer, const PixelRect& clip, const CallScreenLook& look,
                const CallGeometry& g, float w, float s) {
  // The line under the title's last one.
  double under_title = g.title_y;
  if (look.title_shown) {
    const vimra::text::TextStyle style{"Oxanium", 0.62f * s, theme::kTextStrong};
    const std::vector<std::string> lines = wrap_text(renderer, look.title, style, 0.9f * w);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      renderer.draw_run(canvas, lines[i], style, clip, w / 2.0f,
                        static_cast<float>(g.title_y + static_cast<double>(i) * g.title_pitch));
    }
    // With title_y = 60, a pitch of 25 and two lines, the title stands at 60 and 85 and the link
    // line at 110. A hidden title leaves the link line at title_y itself.
    under_title += static_cast<double>(lines.size()) * g.title_pitch;
  }
  if (look.speed_shown) {
    const vimra::text::TextStyle style{"Oxanium", 0.5f * s, theme::kMuted};
    // Measured from the disc's centre, so the speeds follow the discs when the geometry moves
    // them.
    const float below = static_cast<float>(g.radius) + 0.9f * s;
    renderer.draw_run(canvas, look.peer_speed, style, clip, static_cast<float>(g.peer[0]),
                      static_cast<float>(g.peer[1]) + below);
    renderer.draw_run(canvas, look.own_speed, style, clip, static_cast<float>(g.own[0]),
                      static_cast<float>(g.own[1]) + below);
    renderer.draw_run(canvas, "—", style, clip, static_cast<float>((g.own[0] + g.peer[0]) / 2.0),
                      static_cast<float>((g.own[1] + g.peer[1]) / 2.0));
    // Under the call's status, clear of the moving orbs and their words.
    if (look.link_line) {
      renderer.draw_run(canvas, *look.link_line, style, clip, w / 2.0f, static_cast<float>(under_title));
    }
  }
}

void draw_pictures(Canvas& canvas, wave::CallScreenSlots& slots, const CallGeometry& g, std::size_t w) {
  // Height the beam picture takes up once fitted to the region. It stays the full region height
  // without a beam, or when the beam is narrower in shape than the region.
  std::size_t hs = g.picture_height;
  slots.beam_picture.read([&](const std::optional<wave::VideoFrame>& beam) {
    if (!beam) return;
    const std::uint64_t pw = beam->width, ph = beam->height, region = g.picture_height;
    // Compares the two aspect ratios by cross-multiplying, with no rounding. For a region of 800
    // by 600 and a beam of 1600 by 900, 960,000 is at least 720,000, so the width is the limit and
    // hs becomes 800 * 900 / 1600 = 450. The inset is then placed against 450 and not 600. The max
    // in the divisor covers a frame of zero width.
    if (pw * region >= std::uint64_t{w} * ph) {
      hs = static_cast<std::size_t>(std::min<std::uint64_t>(region, std::uint64_t{w} * ph / std::max<std::uint64_t>(pw, 1)));
    }
  });
  // field_top is signed and may be negative, which would become a huge number as std::size_t.
  const auto top = static_cast<std::size_t>(std::max<std::int64_t>(g.field_top, 0));
  slots.inset_picture.read([&](const std::optional<wave::VideoFrame>& inset) {
    if (!inset) return;
    const PictureBox at = picture_in_picture_box(w, top, hs);
    draw_video_frame(canvas, at.x, at.y, at.side, at.side, *inset, false);
  });
  slots.beam_picture.read([&](const std::optional<wave::VideoFrame>& beam) {
    if (beam) draw_video_frame(canvas, 0, g.field_top, w, g.picture_height, *beam, true);
  });
}

void paint_field(QorvatApp& app, Canvas& canvas, const CallGeometry& g) {
  CallScreenState& st = app.call_screen_state;
  if (!st.field) return;
  const FieldKey key{canvas.width(), canvas.height(), g.field_left, g.field_top, g.field_side};
  const FieldBox& box = st.field->geometry.box;
  time_field_paint(app.clock(), app.services->call_screen(), box.width, box.height, [&] {
    // The field's geometry was built for the viewport size seen by prepare_call_screen, while this
    // key uses the canvas size. If they differ, nothing is painted, since the geometry would not
    // match the canvas.
    if (st.field->key == key) paint_wave_field(canvas, st.field->geometry, box, st.halo.strips, kFieldCap);
  });
}

}  // namespace

// Gathers what the look of the call depends on into one value, so that call_screen_look and the
// header's set-aside status work from plain data. Empty without a call; an unknown peer still
// yields facts, with "?" as the name.
std::optional<CallFacts> current_call_facts(QorvatApp& app) {
  if (!app.call) return std::nullopt;
  const types::Contact* peer = call_peer(app);
  wave::CallScreenSlots& slots = app.services->call_screen();
  CallFacts f;
  f.phase = wave::call_phase(*app.call, app.call_answered);
  f.video = app.call->beam_requested;
  f.beam_running = app.call->beam_running;
  f.reconnecting = app.call->reconnecting;
  f.mic_silent = slots.mic_silent.get();
  f.peer_known = peer != nullptr;
  f.direct_path = peer != nullptr && peer->ip.has_value();
  f.identity = types::party_id(app.identity, false).has_value();
  f.peer_name = peer != nullptr ? contact_display_name(*peer) : "?";
  // The text last formatted by prepare_call_screen, so it is only as fresh as that step.
  f.timer = app.call_screen_state.timer;
  f.calibration = slots.calibration.get();
  f.last_press_at = app.last_press_at;
  f.peer_tier = slots.peer_tier.get();
  f.own_tier = slots.own_tier.get();
  // Relaxed order is enough here: each number is shown on its own and none of them announces that
  // other data is ready.
  f.rtt_ms = slots.rtt_ms.load(std::memory_order_relaxed);
  f.loss_ring = slots.loss_ring.load(std::memory_order_relaxed);
  f.jitter_target = slots.jitter_target.load(std::memory_order_relaxed);
  f.pictures_shown = has_picture(slots.beam_picture) || has_picture(slots.inset_picture);
  return f;
}

// Run this before draw_call_screen, which reads the timer, discs, field and halo stored here and
// does not build them.
void prepare_call_screen(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  CallScreenState& st = app.call_screen_state;
  if (!app.call) {
    // Dropping the field and the halo levels keeps the next call from starting with the previous
    // one's waves.
    st.field.reset();
    st.halo = HaloHistory{};
    return;
  }
  const types::Contact* peer = call_peer(app);
  // Integer division drops the started second: 4,000,000,000 ticks give 2. A wall clock set back
  // behind started_at makes this negative, which the next line shows as zero.
  const std::int64_t elapsed = (qxd::OrvenTime::now(app.clock()) - app.call->started_at) / kCallTicksPerSecond;
  st.timer = format_call_duration(std::max<std::int64_t>(elapsed, 0));
  // Several pointers are dereferenced here, so the path cache, the route probe and the media table
  // must exist whenever there is a call.
  st.path_colour = call_path_colour({wave_peer_addr(*app.services->network_tables().media), peer, own_v6_of(app.reflexive_address)},
                                    *st.path_cache, *st.route_probe);
  const double w = ctx.viewport.width, h = ctx.viewport.height;
  const CallGeometry g = call_geometry(w, h, call_layout_scale(w, h, ctx.viewport.zoom));
  const std::size_t side = disc_side(g.radius);
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  // Each disc gets the avatar's pixels, or null when there is none, along with a noise seed from
  // the party's id; the seed is 0 if the id is unknown.
  picture_for(st.discs.own, app.self_avatar ? &app.self_avatar->rgb : nullptr, own ? noise_seed(*own) : 0, side);
  picture_for(st.discs.peer, peer != nullptr && peer->avatar ? &*peer->avatar : nullptr,
              peer != nullptr ? noise_seed(peer->identity_key) : 0, side);
  ensure_wave_field(st.field, {ctx.viewport.width, ctx.viewport.height, g.field_left, g.field_top, g.field_side});
  rebuild_halo_history(app.services->call_screen().level_rings, st.halo);
}

// Adds one paint to the running totals and returns true on each 256th, when it also logs the mean.
// The box size and thread count in the log are those of that last paint.
bool note_field_paint(wave::CallScreenSlots& slots, std::uint64_t nanos, std::size_t box_width,
                      std::size_t box_height, std::size_t threads) {
  // fetch_add returns the value before the addition, so nanos is added again to include this
  // paint.
  const std::uint64_t total = slots.field_paint_ns.fetch_add(nanos) + nanos;
  const std::uint64_t before = slots.field_paints.fetch_add(1);
  // The paint counter is never reset; its low byte marks the batches. The previous count is 255 at
  // the 256th paint, 511 at the 512th.
  if ((before & 0xFFu) != 0xFFu) return false;
  slots.field_paint_ns.store(0);
  // Dividing by 1e4, rounding and dividing by 100 gives milliseconds with two decimals: a total of
  // 640,000,000 ns is 2,500,000 per paint, then 250, then 2.5.
  logging::info("WAVE: field paint \u2014 {:.2} ms per paint over the last {} ({}\u00D7{} px box, {} threads)",
                {logging::LogValue::of_float(std::round(static_cast<double>(total) / 256.0 / 1e4) / 100.0),
                 logging::LogValue::of_unsigned(256), logging::LogValue::of_unsigned(box_width),
                 logging::LogValue::of_unsigned(box_height), logging::LogValue::of_unsigned(threads)});
  return true;
}

// Runs paint once, before returning, so a callback that captures the caller's locals by reference
// is fine. Returns what note_field_paint returns.
bool time_field_paint(base::Clock& clock, wave::CallScreenSlots& slots, std::size_t box_width, std::size_t box_height,
                      vimra::par::FunctionRef<void()> paint) {
  const base::Clock::Monotonic start = clock.monotonic_now();
  paint();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.monotonic_now() - start).count();
  // The floor of 0 comes before the unsigned cast, where a negative span would turn into an
  // enormous one and spoil the batch's mean.
  return note_field_paint(slots, static_cast<std::uint64_t>(std::max<std::int64_t>(nanos, 0)), box_width, box_height,
                          vimra::par::pool_threads());
}

void draw_call_screen(QorvatApp& app, Canvas& canvas, const vimra::host::HostCtx& ctx, vimra::host::HitMask* mask) {
  if (canvas.empty() || ctx.text == nullptr) return;
  const std::optional<CallFacts> facts = current_call_facts(app);
  if (!facts) return;
  vimra::text::TextRenderer& renderer = *ctx.text;
  const PixelRect clip = ctx.clip;
  const auto w = static_cast<float>(canvas.width()), h = static_cast<float>(canvas.height());
  // The scale and geometry calls mirror those in prepare_call_screen; a different input here would
  // give another disc side and leave the avatars out.
  const double s = call_layout_scale(w, h, ctx.viewport.zoom);
  const CallGeometry g = call_geometry(w, h, s);
  const CallScreenLook look = call_screen_look(*facts);

  draw_parties(app, canvas, renderer, clip, *facts, look, g, call_peer(app));
  draw_texts(canvas, renderer, clip, look, g, w, static_cast<float>(s));
  // The button at index i takes column and row i, so call_geometry must supply a place for every
  // button in the look. A button the app lacks leaves its place empty and the others do not move
  // up.
  for (std::size_t i = 0; i < look.buttons.size(); ++i) {
    const CallButtonLook& b = look.buttons[i];
    if (vimra::widgets::Button* button = button_of(app, b.button)) {
      place_button(*button, b, static_cast<float>(g.columns[i]), static_cast<float>(g.rows[i]),
                   static_cast<float>(g.button_w), static_cast<float>(g.button_h), static_cast<float>(s), renderer,
                   canvas, clip, mask);
    }
  }
  wave::CallScreenSlots& slots = app.services->call_screen();
  // The choice rests on the snapshot, so a frame arriving since then waits for the next draw.
  if (facts->pictures_shown) {
    draw_pictures(canvas, slots, g, canvas.width());
  } else {
    paint_field(app, canvas, g);
  }
}

}  // namespace qorvat::ui
