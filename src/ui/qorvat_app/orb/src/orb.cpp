/*
 * Turns an orb document into canvas pixels. data_value finds the "image" section and takes the
 * first value of its "data" field; decode_orb_asset then chooses by the value's type between raw
 * bytes and AV1 data. Both routes end in orb_pixels_from_tensor, which checks the shape against
 * the data before it allocates or reads pixels. Failures travel back as VisualDecodeError values.
 */
#include "qorvat/ui/qorvat_app/orb/orb.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "base/format.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qorvat::ui {
namespace {

// No zero padding: 5 gives "0x5" and 0 gives "0x0".
std::string hex_byte(std::uint8_t b) {
  char buf[4];
  auto r = std::to_chars(buf, buf + sizeof buf, b, 16);
  return "0x" + std::string(buf, r.ptr);
}

// The payload of an orb document: the first value of its "data" field.
std::expected<qxd::QxdType, VisualDecodeError> data_value(base::ByteView d) {
  auto header = qxd::QxdHeader::parse(d);
  if (!header) return std::unexpected(VisualDecodeError::parse(std::move(header.error())));
  std::optional<qxd::TocEntry> entry;
  for (const qxd::TocEntry& e : header->toc) {
    if (e.name == "image") {
      // The first entry of that name wins; later duplicates are not looked at.
      entry = e;
      break;
    }
  }
  if (!entry) return std::unexpected(VisualDecodeError::missing_image_section());

  // Compared at the offset's full width, before the cast to size_t below, so a huge offset cannot
  // be cut down to a valid one. An offset equal to the length is refused too, as no byte is left
  // to read.
  if (entry->offset >= d.size()) {
    return std::unexpected(VisualDecodeError::parse(
        base::format("image section offset {} beyond file length {}", entry->offset, d.size())));
  }
  auto p = static_cast<std::size_t>(entry->offset);
  // Reads past the end as 0, so a section that ends right after '>' is reported as "got byte 0x0".
  auto byte_at = [&](std::size_t at) -> std::uint8_t { return at < d.size() ? d[at] : 0; };
  if (byte_at(p) == '>') ++p;
  if (byte_at(p) != '[') {
    return std::unexpected(
        VisualDecodeError::parse(base::format("expected '[' at section start, got byte {}", hex_byte(byte_at(p)))));
  }
  ++p;
  // A '(' here already opens the first field. Anything else is taken as the three leading values,
  // which must be parsed to move p on to the fields.
  if (p < d.size() && d[p] != '(') {
    // A self-describing body: its name, field count and size, read and not used.
    for (std::string_view what : {"section name", "section n", "section b"}) {
      auto v = qxd::QxdType::parse(d, p);
      if (!v) return std::unexpected(VisualDecodeError::parse(base::format("{}: {}", what, v.error().display())));
    }
  }
  // Every field read consumes bytes or fails, so a huge count ends at the data's end.
  for (std::uint64_t i = 0; i < entry->count; ++i) {
    auto field = qxd::QxdField::parse(d, p);
    if (!field) return std::unexpected(VisualDecodeError::parse(base::format("field parse: {}", field.error())));
    if (field->name != "data") continue;
    // An empty "data" field ends the search, even if a later field has the same name.
    if (field->values.empty()) break;
    return std::move(field->values.front());
  }
  return std::unexpected(VisualDecodeError::missing_data_field());
}

// The canvas form of one displayed (r, g, b) pixel, opaque.
constexpr std::uint32_t canvas_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | static_cast<std::uint32_t>(255 - r) << 16 | static_cast<std::uint32_t>(255 - g) << 8 |
         static_cast<std::uint32_t>(255 - b);
}

}  // namespace

std::string VisualDecodeError::debug() const {
  switch (variant_) {
    case Variant::Parse: {
      std::string out = "Parse(";
      qxd::append_debug_str(out, text_);
      return out + ")";
    }
    case Variant::MissingImageSection: return "MissingImageSection";
    case Variant::MissingDataField: return "MissingDataField";
    case Variant::UnsupportedDataType: return "UnsupportedDataType";
    case Variant::BadTensorShape: return "BadTensorShape(" + qxd::shape_text(shape_) + ")";
    case Variant::Av1Decode: {
      std::string out = "Av1Decode(";
      qxd::append_debug_str(out, text_);
      return out + ")";
    }
  }
  return "Unknown";
}

std::expected<OrbImage, VisualDecodeError> orb_pixels_from_tensor(std::span<const std::uint64_t> shape,
                                                                  base::ByteView data) {
  // Copies the shape into the error, because the span may not outlive the call.
  auto bad = [&] { return std::unexpected(VisualDecodeError::bad_tensor_shape({shape.begin(), shape.end()})); };
  if (shape.size() != 3 || shape[2] != 3) return bad();
  // The count in 64 bits: a product wrapped in 32 bits, or a tensor holding more
  // or fewer pixels than its shape, would let the picture's users read past it.
  if (shape[0] > UINT32_MAX || shape[1] > UINT32_MAX) return bad();
  // Both factors are below 2^32, so the product fits in 64 bits.
  const std::uint64_t count = shape[0] * shape[1];
  // Dividing the size avoids count * 3, which could overflow 64 bits. The division also drops one
  // or two trailing bytes: 7 bytes count as 2 pixels. Once this holds, the allocation is bounded
  // by the input's size and the loop below stays inside the data.
  if (data.size() / 3 != count) return bad();
  OrbImage image;
  image.height = static_cast<std::uint32_t>(shape[0]);
  image.width = static_cast<std::uint32_t>(shape[1]);
  image.pixels.resize(static_cast<std::size_t>(count));
  const std::uint8_t* s = data.data();
  for (std::uint32_t& px : image.pixels) {
    px = canvas_pixel(s[0], s[1], s[2]);
    s += 3;
  }
  return image;
}

std::expected<OrbImage, VisualDecodeError> decode_orb_asset(base::ByteView document, avatar::Av1Decoder& decoder) {
  auto value = data_value(document);
  if (!value) return std::unexpected(std::move(value.error()));
  // The kind is checked as well as the stored type, so a Wrapped value of another kind falls
  // through to UnsupportedDataType.
  if (const auto* wrapped = value->get_if<qxd::Wrapped>(); wrapped != nullptr && value->kind() == qxd::Kind::v) {
    if (wrapped->algorithm != 'a') return std::unexpected(VisualDecodeError::unsupported_data_type());
    auto rgb = avatar::decode_avatar(wrapped->bytes, decoder);
    if (!rgb) return std::unexpected(VisualDecodeError::av1_decode(std::move(rgb.error().text)));
    // Height comes first, as in a tensor's shape. The decoder's output thus passes the same size
    // check as raw data.
    const std::uint64_t shape[3] = {rgb->height, rgb->width, 3};
    return orb_pixels_from_tensor(shape, rgb->rgb);
  }
  // The element type must be tested before std::get, which throws when the tensor holds another
  // list type.
  if (const auto* tensor = value->get_if<qxd::Tensor>();
      tensor != nullptr && tensor->element_type() == qxd::ElementType::u3) {
    return orb_pixels_from_tensor(tensor->shape(), std::get<std::vector<std::uint8_t>>(tensor->data()));
  }
  return std::unexpected(VisualDecodeError::unsupported_data_type());
}

std::expected<OrbImage, VisualDecodeError> decode_orb_asset(base::ByteView document) {
  return decode_orb_asset(document, avatar::system_av1_decoder());
}

}  // namespace qorvat::ui
