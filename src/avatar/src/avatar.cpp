/*
 * Seals avatars into signed documents and opens them again into square RGB pictures. On the way
 * out, build_signed_avatar_doc encrypts the AV1 frame and an optional name separately under one
 * key, then signs the document with an Ed25519 pair. On the way in, open_avatar takes the sealed
 * pixels field, decrypts it, decodes the AV1 and converts YUV to RGB through lookup tables, while
 * open_avatar_name reads the name on its own. The key is either given by the caller or derived
 * from a seed by avatar_key.
 */
#include "qorvat/avatar/avatar.hpp"

#include <algorithm>
#include <array>
#include <vector>
#include <string_view>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/random.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"

namespace qorvat::avatar {
namespace {

// Part of the key derivation: with another suffix, avatars already sealed under a seed's key would
// no longer open.
constexpr std::string_view kKeySuffix = "avatar-encryption";
// The builder writes this encoding and avatar_image_schema asks for it, so both sides have to use
// the same value.
constexpr std::uint8_t kSealEncoding = 'e';

void log_info(std::string_view message, std::string value) {
  const std::vector<logging::LogValue> values{logging::LogValue::of_text(std::move(value))};
  logging::log_record(logging::Level::info, message, values);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(255.0f * v, 0.0f, 255.0f)); }

// The colour rule's terms for every byte, computed once by the same float steps
// the rule takes (so the pictures are the same to the bit): the level of a byte,
// and a clamped red or blue for a luma byte and a chroma byte.
struct ColourTables {
  // Red and blue each depend on just two bytes, so 65,536 entries cover every case. The float
  // table keeps the exact value that green is computed from; the byte table holds what is written
  // to the picture.
  std::array<float, 256> level{};
  std::vector<float> chroma = std::vector<float>(256 * 256);  // [luma][chroma]
  std::array<std::uint8_t, 256 * 256> chroma_byte{};
  ColourTables() {
    for (int i = 0; i < 256; ++i) level[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    for (std::size_t y = 0; y < 256; ++y) {
      for (std::size_t c = 0; c < 256; ++c) {
        // Inverts chroma = (colour - luma) / 2 + 0.5. Luma 128 with chroma 255 gives about 0.502 +
        // 1.0, which is clamped to 1.
        const float v = clamp01(level[y] + 2.0f * (level[c] - 0.5f));
        chroma[y * 256 + c] = v;
        chroma_byte[y * 256 + c] = to_byte(v);
      }
    }
  }
};

// Built on first use and then shared; the language makes the initialisation of a local static safe
// when several threads arrive at once.
const ColourTables& colour_tables() {
  static const ColourTables tables;
  return tables;
}

}  // namespace

// BLAKE3 over the seed followed by the suffix, so the same seed gives the same key again and no
// avatar key has to be stored.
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

// Returns the still encrypted bytes. A field that is absent and one that has no values are told
// apart in the error text, and the values are checked before front(), which is undefined on an
// empty list.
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
  // Chroma sides round up: a picture 5 pixels wide has 3 chroma columns, and column 4 reads chroma
  // column 2.
  const std::size_t cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  // The loop below indexes the planes unchecked, so short ones must stop here. This counts as
  // unavailable, not bad_data, because the decoder broke its promise and the bytes were not
  // judged.
  if (p.y.size() < pixels || p.u.size() < cw * ch || p.v.size() < cw * ch) {
    return std::unexpected(DecodeFailure::unavailable("the decoder returned planes smaller than its picture"));
  }
  RgbImage out{p.width, p.height, base::Bytes(pixels * 3)};
  const ColourTables& t = colour_tables();
  for (std::size_t row = 0; row < p.height; ++row) {
    for (std::size_t col = 0; col < p.width; ++col) {
      const std::size_t c = (row / 2) * cw + col / 2;
      const std::uint8_t luma = p.y[row * p.width + col];
      // V carries red and U carries blue; swapping them would swap the two colours in the picture.
      const std::size_t red = std::size_t{luma} * 256 + p.v[c], blue = std::size_t{luma} * 256 + p.u[c];
      // Solves luma = (r + 2g + b) / 4 for green, using the clamped red and blue. For luma 63, U
      // 95 and V 223, red is about 0.996, blue is clamped to 0, and green comes out just below 0,
      // which to_byte turns into 0.
      const float g = (4.0f * t.level[luma] - t.chroma[red] - t.chroma[blue]) / 2.0f;
      std::uint8_t* px = out.rgb.data() + (row * p.width + col) * 3;
      px[0] = t.chroma_byte[red];
      px[1] = to_byte(g);
      px[2] = t.chroma_byte[blue];
    }
  }
  return out;
}

// For callers that only need a picture or nothing: the reason for a failure is dropped. Avatar
// keeps a single side length, so a picture that is not square cannot be represented.
std::optional<Avatar> decode_avatar_bytes(base::ByteView av1, Av1Decoder& decoder) {
  auto image = decode_avatar(av1, decoder);
  if (!image || image->width != image->height) return std::nullopt;
  return Avatar{image->width, std::move(image->rgb)};
}

std::expected<Avatar, AvatarFailure> open_avatar(base::ByteView document, std::span<const std::uint8_t, 32> key,
                                                 Av1Decoder& decoder) {
  auto sealed = avatar_pixels_field(document);
  if (!sealed) {
    // Logged before the text is moved into the failure; the other order would log a moved-from
    // string.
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
    // Passes on the decoder's own kind, so a missing decoder is not mistaken for a damaged avatar.
    // The other failures here concern the data itself and are bad_data.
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

namespace {

// Frames the payload as 'v', 'a', a digit for the width of the length, the length, then the bytes.
base::Bytes va_frame(base::ByteView payload) {
  const std::uint64_t n = payload.size() - 1;
  // The stored length is one less than the real one, so 256 bytes still fit the one-byte form as
  // 255. A payload of 257 needs two bytes and stores 256, low byte first: 0, then 1.
  const std::size_t k = payload.size() <= 256 ? 1 : payload.size() <= 65'536 ? 2 : n < 4'294'967'296ULL ? 4 : 8;
  base::Bytes frame = {'v', 'a', static_cast<std::uint8_t>(k == 1 ? '3' : k == 2 ? '4' : k == 4 ? '5' : '6')};
  for (std::size_t i = 0; i < k; ++i) frame.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot start one.
    // For C3 A9, C3 shifted by 5 is 6, so n is 2, and A9 passes the continuation test below.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Must come before the inner loop, which would otherwise read past the end of a sequence cut
    // short.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t j = 1; j < n; ++j) {
      if ((static_cast<unsigned char>(s[i + j]) >> 6) != 0x2) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

// The result is the 24-byte nonce followed by the ciphertext, so an opener needs only the key.
std::expected<base::Bytes, std::string> seal_avatar_payload(base::ByteView payload, std::span<const std::uint8_t, 32> key) {
  base::Bytes frame = va_frame(payload);
  base::Bytes out(24);
  // A fresh nonce for each seal matters because the pixels and the name of one document share a
  // key; XChaCha20-Poly1305 must not see a nonce twice under the same key.
  primitives::random_bytes(out);
  auto sealed = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, key, out, frame);
  // The frame is a plaintext copy of the payload, wiped before the result is tested so that a
  // failed seal clears it too.
  base::wipe(frame);
  if (!sealed) return std::unexpected(base::format("Encryption failed: {}", sealed.error()));
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

std::expected<base::Bytes, std::string> build_signed_avatar_doc(base::ByteView av1, std::span<const std::uint8_t, 32> key,
                                                                std::span<const std::uint8_t, 32> signing_seed,
                                                                std::optional<std::string_view> name,
                                                                base::Clock& clock) {
  auto pixels = seal_avatar_payload(av1, key);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  qxd::FieldPairs fields{{"pixels", qxd::QxdType::v(kSealEncoding, std::move(*pixels))}};
  // An empty name adds no field, and open_avatar_name then reports no name.
  if (name && !name->empty()) {
    auto sealed_name = seal_avatar_payload(base::as_bytes(*name), key);
    if (!sealed_name) return std::unexpected(std::move(sealed_name.error()));
    fields.push_back({"name", qxd::QxdType::v(kSealEncoding, std::move(*sealed_name))});
  }
  const auto pair = primitives::Ed25519KeyPair::from_seed(signing_seed);
  const auto pub = pair.public_key();
  qxd::QxdBuilder b(clock);
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section_fields("image", std::move(fields));
  auto built = b.build();
  if (!built) return std::unexpected(std::move(built.error()));
  // Signing comes last, over the finished document, with the same pair whose public key was put
  // into it above.
  return qxd::sign_document_with_keys(std::move(*built), pair);
}

// Each failure, from an unreadable section to a wrong key, gives nothing and is not logged, so a
// caller cannot tell a missing name from one that did not open.
std::optional<std::string> open_avatar_name(base::ByteView document, std::span<const std::uint8_t, 32> key) {
  auto section = qxd::read_typed_section(avatar_image_schema(), document);
  if (!section) return std::nullopt;
  const auto it = std::find_if(section->fields.begin(), section->fields.end(),
                               [](const qxd::QxdField& f) { return f.name == "name"; });
  if (it == section->fields.end() || it->values.empty()) return std::nullopt;
  auto bytes = it->values.front().crypto_bytes();
  if (!bytes) return std::nullopt;
  auto opened = storage::open_avatar_wrapper(*bytes, key);
  if (!opened || opened->empty()) return std::nullopt;
  std::string text(opened->begin(), opened->end());
  // The bytes come from whoever sealed the document, so they are checked before being handed on as
  // text.
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace qorvat::avatar
