/*
 * Turns float RGB pixels into one AV1 still picture with rav1e. encode_av1_wh checks the geometry,
 * has make_context set up an encoder, converts the pixels with rgb_to_yuv420, sends them as a
 * single frame, flushes, and then collects packets until the encoder reports its limit. The
 * conversion reads its input without bounds checks, so the geometry test has to come first. Each
 * rav1e object sits in a unique_ptr with its own deleter, so an early error return releases
 * whatever exists by then.
 */
#include "qorvat/avatar/av1_encode.hpp"

#include <rav1e/rav1e.h>

#include <algorithm>
#include <memory>

#include "base/format.hpp"

namespace qorvat::avatar {
namespace {

// Scales 0..1 to 0..255 and cuts off the fraction instead of rounding: 0.25 gives 63.75 and is
// stored as 63. Values outside the range are clamped before the cast.
std::uint8_t plane_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); }

// rav1e hands out C pointers, each with its own unref call; these deleters pair them up.
// unique_ptr skips the deleter for null, so a failed creation needs no special case.
struct ConfigFree {
  void operator()(RaConfig* c) const { rav1e_config_unref(c); }
};
struct ContextFree {
  void operator()(RaContext* c) const { rav1e_context_unref(c); }
};
struct FrameFree {
  void operator()(RaFrame* f) const { rav1e_frame_unref(f); }
};
struct PacketFree {
  void operator()(RaPacket* p) const { rav1e_packet_unref(p); }
};

// Falls back to the number when rav1e has no text, because building a std::string from null is
// undefined.
std::string status_text(RaEncoderStatus status) {
  const char* text = rav1e_status_to_str(status);
  return text != nullptr ? std::string(text) : base::format("status {}", static_cast<int>(status));
}

// One key frame in, then the flush: the encoder answers with the frame's packets
// and then limit-reached. A bound keeps an encoder that never ends from holding the
// worker for ever.
constexpr int kMaxReceiveRounds = 10'000;

std::expected<std::unique_ptr<RaContext, ContextFree>, std::string> make_context(std::uint32_t width,
                                                                                 std::uint32_t height,
                                                                                 std::uint8_t quantizer) {
  auto fail = [](std::string why) { return std::unexpected(base::format("encoder context creation failed: {}", why)); };
  // Tested while the sides are still unsigned, so that the casts to int below only see values
  // within the encoder's limits.
  if (width < kAv1MinSide || height < kAv1MinSide || width > kAv1MaxSide || height > kAv1MaxSide) {
    return fail(base::format("{}×{} is outside the encoder's sides of {} to {}", width, height, kAv1MinSide, kAv1MaxSide));
  }
  std::unique_ptr<RaConfig, ConfigFree> cfg(rav1e_config_default());
  if (!cfg) return fail("no default configuration");
  const std::pair<const char*, int> settings[] = {
      {"width", static_cast<int>(width)}, {"height", static_cast<int>(height)}, {"quantizer", quantizer},
      // The fastest preset: a still of a few hundred pixels a side needs none of the
      // slower tools. Four tiles on four threads make a 512 × 384 preview about three
      // times faster for a few per cent more bytes (the encoder uses fewer on a small
      // picture).
      {"speed", 10}, {"threads", 4}, {"tiles", 4}, {"key_frame_interval", 1}};
  for (const auto& [key, value] : settings) {
    if (rav1e_config_parse_int(cfg.get(), key, value) != 0) return fail(base::format("setting {} = {} refused", key, value));
  }
  if (rav1e_config_parse(cfg.get(), "still_picture", "true") != 0) return fail("still picture mode refused");
  // Full range matches plane_byte, which spreads samples over all of 0 to 255; declaring limited
  // range would make players that honour the flag stretch the contrast.
  if (rav1e_config_set_pixel_format(cfg.get(), 8, RA_CHROMA_SAMPLING_CS420, RA_CHROMA_SAMPLE_POSITION_UNKNOWN,
                                    RA_PIXEL_RANGE_FULL) != 0) {
    return fail("8-bit 4:2:0 refused");
  }
  std::unique_ptr<RaContext, ContextFree> ctx(rav1e_context_new(cfg.get()));
  if (!ctx) return fail("the encoder refused its configuration");
  return ctx;
}

}  // namespace

// Needs even sides and at least 3 * width * height floats; encode_av1_wh checks both. Luma is
// taken for each pixel, chroma once for each 2x2 block from the block's average colour. A 4x2
// picture gives 8 bytes of Y and 2 each of U and V.
Yuv420 rgb_to_yuv420(std::span<const float> rgb, std::uint32_t width, std::uint32_t height) {
  const std::size_t w = width, h = height, cw = w / 2, ch = h / 2;
  Yuv420 out{base::Bytes(w * h), base::Bytes(cw * ch), base::Bytes(cw * ch)};
  for (std::size_t i = 0; i < w * h; ++i) {
    const float* p = rgb.data() + i * 3;
    out.y[i] = plane_byte((p[0] + 2.0f * p[1] + p[2]) / 4.0f);
  }
  for (std::size_t by = 0; by < ch; ++by) {
    for (std::size_t bx = 0; bx < cw; ++bx) {
      float sum[3] = {0, 0, 0};
      for (const std::size_t row : {2 * by, 2 * by + 1}) {
        for (const std::size_t col : {2 * bx, 2 * bx + 1}) {
          const float* p = rgb.data() + (row * w + col) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      const float r = sum[0] / 4.0f, g = sum[1] / 4.0f, b = sum[2] / 4.0f;
      const float luma = (r + 2.0f * g + b) / 4.0f;
      // Chroma is half the distance from luma, moved up by 0.5 so that grey lands in the middle.
      // Pure red has luma 0.25, so U is 0.375 (byte 95) and V is 0.875 (byte 223). ColourTables in
      // avatar.cpp undoes exactly this rule, so the two must change together.
      out.u[by * cw + bx] = plane_byte((b - luma) / 2.0f + 0.5f);
      out.v[by * cw + bx] = plane_byte((r - luma) / 2.0f + 0.5f);
    }
  }
  return out;
}

std::expected<base::Bytes, std::string> encode_av1_wh(std::span<const float> rgb, std::uint32_t width,
                                                     std::uint32_t height, std::uint8_t quantizer) {
  // rgb.size() >= 3wh, by divisions that cannot wrap.
  const bool enough = width == 0 || rgb.size() / 3 / width >= height;
  // An odd side would leave a last row or column without a chroma sample, since the conversion
  // halves the sides by integer division.
  if (width % 2 != 0 || height % 2 != 0 || !enough) {
    return std::unexpected(base::format("encode_av1_wh: bad geometry {}×{} for {} samples", width, height, rgb.size()));
  }
  auto ctx = make_context(width, height, quantizer);
  if (!ctx) return std::unexpected(std::move(ctx.error()));

  const Yuv420 planes = rgb_to_yuv420(rgb, width, height);
  std::unique_ptr<RaFrame, FrameFree> frame(rav1e_frame_new(ctx->get()));
  if (!frame) return std::unexpected(std::string("Failed to send frame: no frame buffer"));
  const auto fill = [&](int plane, const base::Bytes& bytes, std::uint32_t stride) {
    rav1e_frame_fill_plane(frame.get(), plane, bytes.data(), bytes.size(), stride, 1);
  };
  fill(0, planes.y, width);
  fill(1, planes.u, width / 2);
  fill(2, planes.v, width / 2);
  if (const RaEncoderStatus s = rav1e_send_frame(ctx->get(), frame.get()); s != RA_ENCODER_STATUS_SUCCESS) {
    return std::unexpected(base::format("Failed to send frame: {}", status_text(s)));
  }
  frame.reset();
  // A null frame tells rav1e that no more input follows; without it the encoder could keep asking
  // for data.
  if (const RaEncoderStatus s = rav1e_send_frame(ctx->get(), nullptr); s != RA_ENCODER_STATUS_SUCCESS) {
    return std::unexpected(base::format("Failed to send frame: {}", status_text(s)));
  }

  base::Bytes out;
  for (int round = 0;; ++round) {
    if (round == kMaxReceiveRounds) return std::unexpected(std::string("Encoding error: the encoder never finished"));
    RaPacket* raw = nullptr;
    const RaEncoderStatus s = rav1e_receive_packet(ctx->get(), &raw);
    // Owned before the status is looked at, so the packet is released on each way out of the
    // round.
    std::unique_ptr<RaPacket, PacketFree> packet(raw);
    if (s == RA_ENCODER_STATUS_SUCCESS) {
      if (packet) out.insert(out.end(), packet->data, packet->data + packet->len);
    } else if (s == RA_ENCODER_STATUS_LIMIT_REACHED) {
      break;
    } else if (s != RA_ENCODER_STATUS_NEED_MORE_DATA && s != RA_ENCODER_STATUS_ENCODED) {
      return std::unexpected(base::format("Encoding error: {}", status_text(s)));
    }
  }
  if (out.empty()) return std::unexpected(std::string("AV1 encoder produced no output"));
  return out;
}

}  // namespace qorvat::avatar
