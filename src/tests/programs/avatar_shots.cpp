#include "avatar_shots.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "farnu/jpeg_export.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::shots {
namespace {

// A w × h JPEG of a diagonal gradient from `a` to `b` (linear, 65535 = 1), with
// a dark band across the middle so the crop and the disc show.
std::optional<base::Bytes> gradient_jpeg(std::uint32_t w, std::uint32_t h, std::array<float, 3> a,
                                         std::array<float, 3> b) {
  std::vector<std::int32_t> samples(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float t = static_cast<float>(x + y) / static_cast<float>(w + h);
      const bool band = y > h * 2 / 5 && y < h * 3 / 5;
      for (int c = 0; c < 3; ++c) {
        const float v = (a[c] + (b[c] - a[c]) * t) * (band ? 0.25f : 1.0f);
        samples[(std::size_t{y} * w + x) * 3 + c] = static_cast<std::int32_t>(v * 65535.0f);
      }
    }
  }
  const auto path = std::filesystem::temp_directory_path() / "avatar-shot.jpg";
  auto written = farnu::encode_view_jpeg(samples, w, h, false, 0.0f, path);
  if (!written) return std::nullopt;
  std::ifstream in(*written, std::ios::binary);
  base::Bytes out{std::istreambuf_iterator<char>(in), {}};
  std::error_code ec;
  std::filesystem::remove(*written, ec);
  return out;
}

// The picker's display pixels of a picture.
std::optional<avatar::Avatar> prepared(const base::Bytes& file) {
  auto samples = attachments::prepare_avatar_pixels(file);
  if (!samples) return std::nullopt;
  base::Bytes rgb(samples->size());
  std::transform(samples->begin(), samples->end(), rgb.begin(), attachments::display_byte);
  return avatar::Avatar{attachments::kAvatarSide, std::move(rgb)};
}

}  // namespace

bool pick_shot_avatar(ui::QorvatApp& app) {
  const auto file = gradient_jpeg(480, 320, {0.95f, 0.55f, 0.15f}, {0.30f, 0.10f, 0.60f});
  if (!file) return false;
  auto picture = prepared(*file);
  if (!picture) return false;
  app.self_avatar = std::move(*picture);
  app.needs_redraw = true;
  return true;
}

void friend_avatar_and_bind_attempts(ui::QorvatApp& app) {
  const auto it = std::ranges::find_if(app.contacts, [](const types::Contact& c) { return !c.sibling; });
  if (it != app.contacts.end()) {
    if (const auto file = gradient_jpeg(300, 300, {0.10f, 0.60f, 0.45f}, {0.85f, 0.90f, 0.30f})) {
      if (auto picture = prepared(*file)) it->avatar = std::move(picture->rgb);
    }
  }
  if (!app.worker_channels) app.worker_channels.emplace();
  std::vector<network::BindAttempt> attempts(2);
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    attempts[i].kind = "bind_attempt";
    attempts[i].device.fill(0x5E);
    attempts[i].attempted_by.fill(static_cast<std::uint8_t>(0xA0 + i));
  }
  (void)app.worker_channels->inbox.tx.send(std::move(attempts));
}

}  // namespace qorvat::shots
