#include "qorvat/avatar/avatar.hpp"

#include <algorithm>
#include <string_view>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/verified.hpp"

namespace qorvat::avatar {
namespace {

constexpr std::string_view kKeySuffix = "avatar-encryption";
constexpr std::uint8_t kSealEncoding = 'e';

void log_info(std::string_view message, std::string value) {
  const std::vector<logging::LogValue> values{logging::LogValue::of_text(std::move(value))};
  logging::log_record(logging::Level::info, message, values);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(255.0f * v, 0.0f, 255.0f)); }

}  // namespace

std::array<std::uint8_t, 32> avatar_key(Seed32 seed) {
  primitives::Blake3 h;
  h.update(seed).update(base::as_bytes(kKeySuffix));
  return h.finalize();
}

qxd::SectionSchema avatar_image_schema() {
  qxd::SectionSchema s;
  s.name = "image";
  s.fields.push_back(qxd::FieldSpec{"pixels", qxd::TypeConstraint::wrapped_data(kSealEncoding), false, {}, {}});
  s.fields.push_back(qxd::FieldSpec{"name", qxd::TypeConstraint::wrapped_data(kSealEncoding), false, {}, {}});
  return s;
}

std::expected<base::Bytes, std::string> avatar_pixels_field(base::ByteView document) {
  auto section = qxd::read_typed_section(avatar_image_schema(), document);
  if (!section) return std::unexpected(base::format("verified avatar parse: {}", section.error().display()));
  const auto it = std::find_if(section->fields.begin(), section->fields.end(),
                               [](const qxd::QxdField& f) { return f.name == "pixels"; });
  if (it == section->fields.end()) return std::unexpected(std::string("avatar pixels field: Field 'pixels' not set"));
  if (it->values.empty()) return std::unexpected(std::string("avatar pixels field: Field 'pixels' is empty"));
  auto bytes = it->values.front().crypto_bytes();
  if (!bytes) return std::unexpected(base::format("avatar pixels field: {}", bytes.error().display()));
  return std::move(*bytes);
}

std::expected<RgbImage, DecodeFailure> decode_avatar(base::ByteView av1, Av1Decoder& decoder) {
  auto picture = decoder.decode(av1);
  if (!picture) return std::unexpected(std::move(picture.error()));
  const YuvPicture& p = *picture;
  const std::size_t cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  if (p.y.size() < pixels || p.u.size() < cw * ch || p.v.size() < cw * ch) {
    return std::unexpected(DecodeFailure::unavailable("the decoder returned planes smaller than its picture"));
  }
  RgbImage out{p.width, p.height, base::Bytes(pixels * 3)};
  for (std::size_t row = 0; row < p.height; ++row) {
    for (std::size_t col = 0; col < p.width; ++col) {
      const std::size_t c = (row / 2) * cw + col / 2;
      const float y = p.y[row * p.width + col] / 255.0f;
      const float u = p.u[c] / 255.0f;
      const float v = p.v[c] / 255.0f;
      const float r = clamp01(y + 2.0f * (v - 0.5f));
      const float b = clamp01(y + 2.0f * (u - 0.5f));
      const float g = (4.0f * y - r - b) / 2.0f;
      std::uint8_t* px = out.rgb.data() + (row * p.width + col) * 3;
      px[0] = to_byte(r);
      px[1] = to_byte(g);
      px[2] = to_byte(b);
    }
  }
  return out;
}

std::expected<Avatar, AvatarFailure> open_avatar(base::ByteView document, std::span<const std::uint8_t, 32> key,
                                                 Av1Decoder& decoder) {
  auto sealed = avatar_pixels_field(document);
  if (!sealed) {
    log_info("Avatar: {}", sealed.error());
    return std::unexpected(AvatarFailure{DecodeFailure::Kind::bad_data, std::move(sealed.error())});
  }
  auto av1 = storage::open_avatar_wrapper(*sealed, key);
  if (!av1) {
    log_info("Avatar: Decryption failed: {}", av1.error());
    return std::unexpected(AvatarFailure{DecodeFailure::Kind::bad_data, std::move(av1.error())});
  }
  auto image = decode_avatar(*av1, decoder);
  if (!image) {
    log_info("Avatar: decode_avatar failed: {}", image.error().text);
    return std::unexpected(AvatarFailure{image.error().kind, std::move(image.error().text)});
  }
  if (image->width != image->height) {
    return std::unexpected(AvatarFailure{DecodeFailure::Kind::bad_data,
                                         base::format("the picture is {}x{}, not square", image->width, image->height)});
  }
  return Avatar{image->width, std::move(image->rgb)};
}

std::expected<Avatar, AvatarFailure> open_and_decode_avatar(base::ByteView document, Seed32 seed,
                                                            Av1Decoder& decoder) {
  const auto key = avatar_key(seed);
  return open_avatar(document, key, decoder);
}

}  // namespace qorvat::avatar
