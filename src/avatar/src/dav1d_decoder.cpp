#include <dav1d/dav1d.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/format.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "qorvat/avatar/image_preview.hpp"

namespace qorvat::avatar {
namespace {

// Codes that speak about the bitstream; every other code is the decoder's own trouble.
bool is_data_error(int code) { return code == DAV1D_ERR(EINVAL) || code == DAV1D_ERR(ERANGE); }

// The decoder's last log line (the frame-size refusal says its sizes there), cut short.
struct LastLog {
  std::string text;
};

void keep_log(void* cookie, const char* fmt, va_list ap) {
  char line[160];
  std::vsnprintf(line, sizeof line, fmt, ap);
  std::string& text = static_cast<LastLog*>(cookie)->text;
  text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
}

DecodeFailure failure(const char* step, int code, const LastLog& log) {
  std::string text = base::format("dav1d {} failed: {}", step, code);
  if (!log.text.empty()) text += base::format(" ({})", log.text);
  return is_data_error(code) ? DecodeFailure::bad_data(std::move(text)) : DecodeFailure::unavailable(std::move(text));
}

base::Bytes copy_plane(const void* data, std::ptrdiff_t stride, std::uint32_t w, std::uint32_t h) {
  base::Bytes out(static_cast<std::size_t>(w) * h);
  const auto* src = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t row = 0; row < h; ++row) {
    std::memcpy(out.data() + static_cast<std::size_t>(row) * w, src + row * stride, w);
  }
  return out;
}

struct Context {
  Dav1dContext* ctx = nullptr;
  ~Context() {
    if (ctx) dav1d_close(&ctx);
  }
};
struct Data {
  Dav1dData data{};
  ~Data() { dav1d_data_unref(&data); }
};
struct Picture {
  Dav1dPicture pic{};
  ~Picture() { dav1d_picture_unref(&pic); }
};

class Dav1dDecoder final : public Av1Decoder {
 public:
  // A frame of more pixels than `frame_size_limit` is refused as bad data (0: no limit).
  explicit Dav1dDecoder(unsigned frame_size_limit = 0) : frame_size_limit_(frame_size_limit) {}

  std::expected<YuvPicture, DecodeFailure> decode(base::ByteView av1) override {
    if (av1.empty()) return std::unexpected(DecodeFailure::bad_data("dav1d: no data"));
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // One thread and no frame delay: a picture is ready as soon as its data is in.
    settings.n_threads = 1;
    settings.max_frame_delay = 1;
    LastLog log;
    settings.logger.cookie = &log;
    settings.logger.callback = keep_log;
    settings.frame_size_limit = frame_size_limit_;
    Context c;
    if (int r = dav1d_open(&c.ctx, &settings); r < 0) return std::unexpected(failure("open", r, log));
    if (c.ctx == nullptr) return std::unexpected(DecodeFailure::unavailable("dav1d open returned no context"));

    Data d;
    std::uint8_t* buf = dav1d_data_create(&d.data, av1.size());
    if (buf == nullptr) return std::unexpected(DecodeFailure::unavailable("dav1d data_create returned null"));
    std::memcpy(buf, av1.data(), av1.size());

    Picture p;
    // A decoder that keeps answering try-again without taking the data or giving a
    // picture would hold the worker for ever; a still needs a handful of rounds.
    constexpr int kMaxRounds = 4096;
    for (int round = 0;; ++round) {
      if (round == kMaxRounds) return std::unexpected(DecodeFailure::unavailable("dav1d: no picture after many rounds"));
      if (round > 0) std::this_thread::yield();
      if (d.data.sz > 0) {
        const int r = dav1d_send_data(c.ctx, &d.data);
        if (r < 0 && r != DAV1D_ERR(EAGAIN)) return std::unexpected(failure("send_data", r, log));
      }
      const int r = dav1d_get_picture(c.ctx, &p.pic);
      if (r == 0) break;
      if (r != DAV1D_ERR(EAGAIN)) return std::unexpected(failure("get_picture", r, log));
      // Everything is in and still no picture: the bytes hold none.
      if (d.data.sz == 0) return std::unexpected(DecodeFailure::bad_data("dav1d: no picture in the data"));
    }

    const Dav1dPictureParameters& pp = p.pic.p;
    if (pp.bpc != 8 || pp.layout != DAV1D_PIXEL_LAYOUT_I420) {
      return std::unexpected(
          DecodeFailure::bad_data(base::format("dav1d: {}-bit layout {} is not 8-bit 4:2:0", pp.bpc, int(pp.layout))));
    }
    if (p.pic.data[0] == nullptr) return std::unexpected(DecodeFailure::bad_data("No Y plane"));
    if (p.pic.data[1] == nullptr) return std::unexpected(DecodeFailure::bad_data("No U plane"));
    if (p.pic.data[2] == nullptr) return std::unexpected(DecodeFailure::bad_data("No V plane"));
    YuvPicture out;
    out.width = static_cast<std::uint32_t>(pp.w);
    out.height = static_cast<std::uint32_t>(pp.h);
    const std::uint32_t cw = (out.width + 1) / 2, ch = (out.height + 1) / 2;
    out.y = copy_plane(p.pic.data[0], p.pic.stride[0], out.width, out.height);
    out.u = copy_plane(p.pic.data[1], p.pic.stride[1], cw, ch);
    out.v = copy_plane(p.pic.data[2], p.pic.stride[1], cw, ch);
    return out;
  }

 private:
  unsigned frame_size_limit_ = 0;
};

}  // namespace

Av1Decoder& system_av1_decoder() {
  static Dav1dDecoder decoder;
  return decoder;
}

Av1Decoder& avatar_av1_decoder() {
  static Dav1dDecoder decoder(kAvatarMaxSide * kAvatarMaxSide);
  return decoder;
}

Av1Decoder& preview_av1_decoder() {
  static Dav1dDecoder decoder(kPreviewMaxSide * kPreviewMaxSide);
  return decoder;
}

}  // namespace qorvat::avatar
