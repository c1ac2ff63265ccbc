#include "media_shots.hpp"

#include <cmath>

#include "qorvat/wave/recording.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::shots {
namespace {

constexpr std::int64_t kTicks = qxd::OrvenTime::ticks_per_second;

wave::VideoFrame gradient(std::uint32_t w, std::uint32_t h, std::uint8_t tint) {
  wave::VideoFrame f{w, h, base::Bytes(std::size_t{w} * h * 3), std::nullopt};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = f.rgb.data() + (std::size_t{y} * w + x) * 3;
      p[0] = static_cast<std::uint8_t>(255 * x / w);
      p[1] = static_cast<std::uint8_t>(255 * y / h);
      p[2] = tint;
    }
  }
  return f;
}

// The levels a made-up waveform has per channel.
constexpr std::size_t kShownBins = 256;

// A voice-like envelope: syllables of rising and falling level.
wave::Envelope speech(std::size_t channels, double phase, double seconds) {
  wave::Envelope e;
  e.seconds = seconds;
  for (std::size_t c = 0; c < channels; ++c) {
    wave::EnvelopeChannel ch;
    float top = 0;
    for (std::size_t b = 0; b < kShownBins; ++b) {
      const double t = static_cast<double>(b) / 9.0 + phase + static_cast<double>(c);
      const double v = std::max(0.0, std::sin(t)) * (0.3 + 0.7 * std::abs(std::sin(t / 5.3)));
      ch.levels.push_back(static_cast<float>(v * v * 0.2));
      top = std::max(top, ch.levels.back());
    }
    ch.peak = static_cast<std::uint64_t>(std::ldexp(static_cast<double>(top), 48));
    e.channels.push_back(std::move(ch));
  }
  return e;
}

base::Bytes micro_picture(std::uint8_t w, std::uint8_t h) {
  base::Bytes b = {w, h};
  for (std::uint8_t y = 0; y < h; ++y) {
    for (std::uint8_t x = 0; x < w; ++x) {
      b.push_back(static_cast<std::uint8_t>(40 + 8 * x));
      b.push_back(static_cast<std::uint8_t>(120 + 5 * y));
      b.push_back(static_cast<std::uint8_t>(200 - 6 * y));
    }
  }
  return b;
}

conversation::MessageRow file_row(std::int64_t time, bool mine, std::uint8_t kind, ui::MediaHash hash,
                                  std::string name) {
  conversation::MessageRow r;
  r.timestamp = time;
  r.is_outgoing = mine;
  r.delivered = true;
  r.file = conversation::RowFile{};
  r.file->file_hash = hash;
  r.file->file_size = 48'000;
  r.file->file_name = std::move(name);
  r.attachment = conversation::RowAttachment{kind, std::nullopt, std::nullopt, std::nullopt};
  return r;
}

}  // namespace

std::array<std::uint8_t, 32> filled(std::uint8_t b) {
  std::array<std::uint8_t, 32> h{};
  h.fill(b);
  return h;
}

void start_call(ui::QorvatApp& app, std::string_view state, const types::Contact& peer) {
  wave::WaveState call;
  call.peer_party = peer.identity_key;
  call.outgoing = state == "call-dialling";
  call.phase = state == "call-ringing"    ? wave::WavePhase::Ringing
               : state == "call-dialling" ? wave::WavePhase::Outgoing
                                          : wave::WavePhase::Active;
  call.started_at = qxd::OrvenTime::now(app.clock()) - 42 * kTicks;
  // An offer beat just came, so the ring's lease holds while the shot is taken.
  call.last_offer_beat = qxd::OrvenTime::now(app.clock());
  call.beam_requested = state == "call-beam";
  call.beam_running = call.beam_requested;
  app.call = call;
  app.call_overlay_set_aside = state == "conversation-call-aside";
  wave::CallScreenSlots& slots = app.services->call_screen();
  slots.peer_tier.put(std::uint8_t{2});
  slots.own_tier.put(std::uint8_t{1});
  // A round trip measured, so the link figures show under the speed words.
  slots.rtt_ms.store(38);
  slots.loss_ring.store(2);
  slots.jitter_target.store(6);
  slots.level_rings.start();
  for (int i = 0; i < 260; ++i) {
    const float t = static_cast<float>(i) / 11.0f;
    slots.level_rings.push(0, {0.2f + 0.15f * std::sin(t), 0.4f, 0.25f + 0.2f * std::sin(t / 3), 0.1f});
    slots.level_rings.push(1, {0.3f + 0.2f * std::cos(t), 0.15f, 0.3f, 0.35f + 0.2f * std::cos(t / 2)});
  }
  if (call.beam_requested) {
    slots.beam_picture.put(gradient(640, 360, 160));
    slots.inset_picture.put(gradient(96, 96, 40));
  }
}

void add_keeping_rows(ui::QorvatApp& app, conversation::Conversation& conv) {
  conversation::MessageRow call;
  call.timestamp = qxd::OrvenTime::now(app.clock()) - 5 * kTicks;
  call.is_outgoing = true;
  call.delivered = true;
  call.wave_out = 4;
  call.wave_secs = 42;
  conv.rows.push_back(call);
}

void add_media_rows(ui::QorvatApp& app, conversation::Conversation& conv) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  ui::RowMediaState& media = app.row_media;
  std::int64_t t = now - 30 * 60 * kTicks;
  const auto next = [&] { return t += 60 * kTicks; };

  // A picture whose full preview has not come yet: its micro preview, scaled up.
  conversation::MessageRow picture = file_row(next(), false, 1, filled(0xA1), "harbour.jpg");
  picture.attachment->attach_w = 1600;
  picture.attachment->attach_h = 1000;
  picture.attach_pv = micro_picture(24, 15);
  conv.rows.push_back(picture);

  // Our picture, still uploading: drawn up to the upload's part.
  conversation::MessageRow sent = file_row(next(), true, 1, filled(0xA2), "trail.png");
  sent.attach_pv = micro_picture(16, 16);
  sent.delivered = false;
  conv.rows.push_back(sent);
  app.attach_queues.send_list[filled(0xA2)] = {3, 5};

  // An audio file with its envelope.
  conv.rows.push_back(file_row(next(), false, 4, filled(0xA3), "birdsong.ogg"));
  media.envelopes[filled(0xA3)] = speech(2, 0.0, 12);

  // A kept call with both lanes and its recording playing.
  conversation::MessageRow call;
  call.timestamp = next();
  call.is_outgoing = true;
  call.delivered = true;
  call.wave_out = 4;
  call.wave_secs = 95;
  conv.rows.push_back(call);
  const auto recording = [&](std::uint8_t role, bool mine, ui::MediaHash hash) {
    conversation::MessageRow r = file_row(call.timestamp, mine, 4, hash, "wave");
    r.ref_kind = 8;
    r.ref_ts = call.timestamp;
    r.file->file_role = role;
    conv.rows.push_back(r);
  };
  recording(2, true, filled(0xB1));
  recording(2, false, filled(0xB2));
  recording(1, true, filled(0xB3));
  media.envelopes[filled(0xB1)] = speech(1, 0.0, 95);
  media.envelopes[filled(0xB2)] = speech(1, 2.0, 95);
  media.envelopes[filled(0xB3)] = speech(2, 0.0, 95);
  app.services->call_screen().playback.put(wave::RecordingPlayback{filled(0xB3), 38, 95});

  // A file still coming in.
  conv.rows.push_back(file_row(next(), false, 7, filled(0xA4), "photos.zip"));
  app.attach_queues.transfers[filled(0xA4)] = {2, 7};

  app.conversation_screen.seams.blob_state = [](const std::array<std::uint8_t, 32>& h) -> std::uint8_t {
    return h[0] == 0xA1 ? 0 : 1;
  };
}

}  // namespace qorvat::shots
