/*
 * encode_av1_still drives libaom through one intra frame, and declare_frame_size takes such a
 * stream apart, rewrites its sequence header and joins it again with the bit and LEB128 helpers in
 * detail. gradient_picture supplies an input with known samples. Trouble is reported by
 * exceptions: runtime_error for encoder failures and unexpected stream layouts, out_of_range when
 * a helper reads past the end of its bytes.
 */
#pragma once
// AV1 still pictures made at test time by libaom, and a bitstream whose sequence
// header declares another frame size than its picture holds.

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"

namespace qorvat::avatar::testing {

// The picture as one AV1 still (OBUs, a temporal delimiter first), all-intra at
// the encoder's fastest speed; `lossless` keeps every sample.
inline base::Bytes encode_av1_still(const YuvPicture& picture, bool lossless = false) {
  aom_codec_iface_t* iface = aom_codec_av1_cx();
  aom_codec_enc_cfg_t cfg;
  if (aom_codec_enc_config_default(iface, &cfg, AOM_USAGE_ALL_INTRA) != AOM_CODEC_OK) {
    throw std::runtime_error("aom: no default configuration");
  }
  cfg.g_w = picture.width;
  cfg.g_h = picture.height;
  // One frame with no lookahead: the encoder has no later frames to wait for.
  cfg.g_limit = 1;
  cfg.g_lag_in_frames = 0;
  cfg.g_threads = 1;
  aom_codec_ctx_t codec;
  if (aom_codec_enc_init(&codec, iface, &cfg, 0) != AOM_CODEC_OK) throw std::runtime_error("aom: init failed");
  aom_codec_control(&codec, AOME_SET_CPUUSED, 9);
  if (lossless) aom_codec_control(&codec, AV1E_SET_LOSSLESS, 1);
  aom_image_t img;
  aom_img_alloc(&img, AOM_IMG_FMT_I420, picture.width, picture.height, 1);
  // Chroma sides round up, so a 5x3 picture has 3x2 chroma planes.
  const std::uint32_t cw = (picture.width + 1) / 2, ch = (picture.height + 1) / 2;
  const base::Bytes* planes[3] = {&picture.y, &picture.u, &picture.v};
  for (int p = 0; p < 3; ++p) {
    const std::uint32_t w = p == 0 ? picture.width : cw, h = p == 0 ? picture.height : ch;
    for (std::uint32_t row = 0; row < h; ++row) {
      // Rows are copied one by one because libaom's rows are stride bytes apart, while the source
      // planes are packed at exactly w bytes a row.
      std::memcpy(img.planes[p] + static_cast<std::size_t>(row) * img.stride[p], planes[p]->data() + std::size_t{row} * w, w);
    }
  }
  base::Bytes out;
  // Appends the frame packets that are ready. The iterator must start at null for each round, and
  // the bytes are copied out because the packet memory belongs to the codec.
  auto drain = [&] {
    aom_codec_iter_t it = nullptr;
    while (const aom_codec_cx_pkt_t* pkt = aom_codec_get_cx_data(&codec, &it)) {
      if (pkt->kind != AOM_CODEC_CX_FRAME_PKT) continue;
      const auto* b = static_cast<const std::uint8_t*>(pkt->data.frame.buf);
      out.insert(out.end(), b, b + pkt->data.frame.sz);
    }
  };
  const bool ok = aom_codec_encode(&codec, &img, 0, 1, 0) == AOM_CODEC_OK;
  if (ok) drain();
  // A null image flushes the encoder, which may hold packets back until then, hence the second
  // drain. The result is kept in a flag so that the image and the codec are released before the
  // throw.
  const bool flushed = ok && aom_codec_encode(&codec, nullptr, 0, 1, 0) == AOM_CODEC_OK;
  if (flushed) drain();
  aom_img_free(&img);
  aom_codec_destroy(&codec);
  if (!flushed) throw std::runtime_error("aom: encode failed");
  return out;
}

// A picture whose samples vary across it.
inline YuvPicture gradient_picture(std::uint32_t w, std::uint32_t h) {
  // Luma rises by 3 per column and 5 per row and wraps at 256: x = 10, y = 50 gives 280, stored as
  // 24. Chroma is constant.
  YuvPicture p{w, h, base::Bytes(std::size_t{w} * h), {}, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) p.y[std::size_t{y} * w + x] = static_cast<std::uint8_t>((3 * x + 5 * y) % 256);
  }
  const std::size_t c = std::size_t{(w + 1) / 2} * ((h + 1) / 2);
  p.u.assign(c, 100);
  p.v.assign(c, 150);
  return p;
}

namespace detail {

// Reads bits from the most significant end, as AV1 headers are laid out: read(3) on a first byte
// of 0xA0 gives 5. It keeps a reference, so the bytes must outlive the reader.
struct BitReader {
  const base::Bytes& bytes;
  std::size_t at = 0;  // in bits
  std::uint32_t read(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at) v = v << 1 | ((bytes.at(at / 8) >> (7 - at % 8)) & 1u);
    return v;
  }
};

// The reader's counterpart. A zero byte is added at each byte boundary, so an unfinished last byte
// ends in zero bits.
struct BitWriter {
  base::Bytes bytes;
  std::size_t at = 0;
  void write(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i, ++at) {
      if (at % 8 == 0) bytes.push_back(0);
      bytes.back() |= static_cast<std::uint8_t>(((v >> i) & 1u) << (7 - at % 8));
    }
  }
};

// Seven bits per byte, lowest group first, with the top bit meaning that more follows: 0xE5 0x02
// is 0x65 + (2 << 7) = 357. `at` ends just past the number.
inline std::size_t leb128(const base::Bytes& b, std::size_t& at) {
  std::size_t v = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = b.at(at++);
    v |= std::size_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return v;
  }
}

// The loop body runs before the test, so zero is still written as one byte.
inline void put_leb128(base::Bytes& out, std::size_t v) {
  do {
    std::uint8_t byte = v & 0x7F;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    out.push_back(byte);
  } while (v != 0);
}

}  // namespace detail

// The still with its (reduced still-picture) sequence header rewritten to declare
// a w x h frame; the frame data is left as it was.
inline base::Bytes declare_frame_size(const base::Bytes& obus, std::uint32_t w, std::uint32_t h) {
  base::Bytes out;
  std::size_t at = 0;
  while (at < obus.size()) {
    const std::uint8_t header = obus[at++];
    if ((header & 0x02) == 0 || (header & 0x04) != 0) throw std::runtime_error("expected sized OBUs without extension");
    const std::size_t size = detail::leb128(obus, at);
    base::Bytes payload(obus.begin() + static_cast<std::ptrdiff_t>(at), obus.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    // OBU type 1 is the sequence header; other OBUs are passed through with their payload as it
    // was.
    if ((header >> 3 & 0x0F) == 1) {
      detail::BitReader r{payload};
      const std::uint32_t front = r.read(10);  // profile, still picture, reduced header, level
      // Of the ten bits, 3 are the profile, then one for the still picture and one for the reduced
      // header, then 5 for the level, which leaves the reduced flag at bit 5.
      if ((front >> 5 & 1) == 0) throw std::runtime_error("expected a reduced still-picture header");
      // The header stores both field widths, and below both sides, as the value minus one.
      const int wbits = static_cast<int>(r.read(4)) + 1, hbits = static_cast<int>(r.read(4)) + 1;
      r.read(wbits);
      r.read(hbits);
      // Zero padding may follow the trailing one bit, so the search runs back from the end. The
      // bits between the old size and that one are copied unchanged.
      std::size_t last_one = payload.size() * 8 - 1;  // the trailing bit
      while (((payload[last_one / 8] >> (7 - last_one % 8)) & 1u) == 0) --last_one;
      detail::BitWriter wr;
      wr.write(front, 10);
      // 15 declares 16-bit size fields whatever the old widths were, so sides from 1 to 65536 fit.
      // The payload may therefore change its length and its bit alignment, which is why the
      // trailing bit and the OBU size are written anew.
      wr.write(15, 4);
      wr.write(15, 4);
      wr.write(w - 1, 16);
      wr.write(h - 1, 16);
      while (r.at < last_one) wr.write(r.read(1), 1);
      wr.write(1, 1);
      payload = std::move(wr.bytes);
    }
    out.push_back(header);
    detail::put_leb128(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

}  // namespace qorvat::avatar::testing
