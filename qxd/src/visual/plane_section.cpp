/*
 * Turns the fields of a plane section into a VisualPlane, and reads the spectral response that may
 * sit among a profile's fields. channel_count is read first because the channel names, the curves
 * and the black and white levels are all checked against it. Missing required fields and
 * contradictory sizes are errors, while optional parts fall back to a default or stay empty. Flat
 * lists that hold several channels are measured before they are cut up, so no slice runs past its
 * end.
 */
#include "qxd/visual/plane_section.hpp"

#include <algorithm>
#include <array>

#include "base/format.hpp"
#include "qxd/conversions.hpp"

namespace qxd {

namespace {

VisualDocumentError invalid(std::string text) { return VisualDocumentError::Message{std::move(text)}; }
VisualDocumentError missing(std::string_view name) { return VisualDocumentError::Missing{name}; }

// Walks the enumerators by number, which relies on them being consecutive from 0 with derived as
// the last. A role added after derived would not be recognised until this bound moves.
std::optional<PlaneRole> plane_role_word(std::string_view w) {
  for (std::uint8_t i = 0; i <= static_cast<std::uint8_t>(PlaneRole::derived); ++i) {
    if (word(static_cast<PlaneRole>(i)) == w) return static_cast<PlaneRole>(i);
  }
  return std::nullopt;
}

// The text of a d, x or a value; nothing for other kinds or no value.
std::optional<std::string> text_value(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v || (v->kind() != Kind::d && v->kind() != Kind::x && v->kind() != Kind::a)) return std::nullopt;
  return *v->text_payload();
}

// Fills in curves on channels that already exist, so the channel list must be complete before the
// call. All four fields are needed; if one is absent or of another type, the plane simply has no
// curves.
VisualRead<void> read_plane_curves(std::span<const QxdField> fields, std::vector<PlaneChannel>& channels) {
  auto starts = field_f32_list(fields, "curve_start");
  auto steps = field_f32_list(fields, "curve_step");
  auto counts = field_u32_list(fields, "curve_counts");
  auto values = field_f32_list(fields, "curve_values");
  if (!starts || !steps || !counts || !values) return {};
  const std::size_t n = channels.size();
  if (starts->size() != n || steps->size() != n || counts->size() != n) {
    return std::unexpected(invalid("plane curve arrays do not match channel_count"));
  }
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t count = (*counts)[i];
    // A count of 0 leaves this channel without a curve and uses up no values. Counts 3, 0, 2 give
    // channel 0 values 0 to 2, channel 1 nothing and channel 2 values 3 and 4.
    if (count == 0) continue;
    // offset stays within the list, so this difference cannot wrap.
    if (count > values->size() - offset) {
      return std::unexpected(invalid("plane curve_values shorter than curve_counts total"));
    }
    const auto first = values->begin() + static_cast<std::ptrdiff_t>(offset);
    channels[i].curve = ResponseCurve{std::vector<float>(first, first + static_cast<std::ptrdiff_t>(count)),
                                      (*starts)[i], (*steps)[i]};
    offset += count;
  }
  return {};
}

// A renderer divides by the tile's sides and reads one level per channel.
VisualRead<CfaPattern> plane_cfa(std::span<const QxdField> fields) {
  const QxdType* v = field_value(fields, "cfa");
  // Only a u3 tensor will do: the tile needs a shape, which a plain vector lacks. The kind check
  // also makes the std::get below certain to find bytes.
  const Tensor* t = v && v->kind() == Kind::t_u3 ? v->get_if<Tensor>() : nullptr;
  if (!t) return std::unexpected(missing("plane cfa"));
  const auto& data = std::get<std::vector<std::uint8_t>>(t->data());
  const Shape64& shape = t->shape();
  const auto count = checked_element_count(shape);
  // The tile needs two or more dimensions, no side of 0, a product that does not overflow and
  // exactly that many bytes. Shape 2 by 2 needs 4 bytes; 5 bytes are refused.
  if (shape.size() < 2 || std::find(shape.begin(), shape.end(), 0) != shape.end() || !count ||
      *count != data.size()) {
    return std::unexpected(
        invalid(base::format("plane cfa of {} bytes for shape {} is no filled tile", data.size(), shape_text(shape))));
  }
  return CfaPattern{shape, base::Bytes(data.begin(), data.end())};
}

}  // namespace

VisualRead<VisualPlane> parse_plane_section(std::string_view a, std::string_view b, std::string_view c,
                                            std::span<const QxdField> fields) {
  VisualPlane p;
  p.name_a = a;
  p.name_b = b;
  p.name_c = c;
  const auto channel_count = field_u64(fields, "channel_count");
  if (!channel_count) return std::unexpected(missing("plane channel_count"));
  // Refused explicitly, since split_counted_lines accepts a count of 0 with empty text and would
  // let a plane without channels through.
  if (*channel_count == 0) return std::unexpected(invalid("plane channel_count is 0"));
  // This bounds channel_count by the text actually present, so the reserve below cannot be driven
  // by a huge number in the file.
  auto names = split_counted_lines(visual_text_field(fields, "channel_names"), *channel_count, "channel_names");
  if (!names) return std::unexpected(std::move(names.error()));
  p.channels.reserve(names->size());
  for (std::string& name : *names) p.channels.push_back(PlaneChannel{std::move(name), std::nullopt});
  if (auto ok = read_plane_curves(fields, p.channels); !ok) return std::unexpected(std::move(ok.error()));

  // The layout has no default: an absent one reads as empty text and ends in the unknown layout
  // error.
  const std::string layout = visual_text_field(fields, "layout");
  if (layout == "mosaic") {
    auto cfa = plane_cfa(fields);
    if (!cfa) return std::unexpected(std::move(cfa.error()));
    p.cfa = std::move(*cfa);
  } else if (layout != "planar") {
    return std::unexpected(invalid(base::format("unknown layout '{}'", layout)));
  }

  const QxdType* samples = field_value(fields, "samples");
  // Samples are kept as stored, either bit-packed or wrapped together with the name of their
  // algorithm. Nothing is unpacked here.
  if (samples && samples->kind() == Kind::p) {
    p.samples = *samples->get_if<BitPackedTensor>();
  } else if (samples && samples->kind() == Kind::v) {
    const Wrapped& w = *samples->get_if<Wrapped>();
    p.samples = WrappedBytes{w.algorithm, w.bytes};
  } else {
    return std::unexpected(missing("plane samples"));
  }
  // An explicit depth field wins, then the depth of the packed tensor. Wrapped samples tell
  // nothing about it, so 0 marks the depth as not known.
  if (auto depth = field_u64(fields, "depth")) {
    p.depth = static_cast<std::uint8_t>(*depth);
  } else if (auto* packed = std::get_if<BitPackedTensor>(&p.samples)) {
    p.depth = packed->bit_depth;
  } else {
    p.depth = 0;
  }
  // A crop that does not have exactly four values is ignored and does not fail the plane.
  if (auto crop = field_u32_list(fields, "maker_crop"); crop && crop->size() == 4) {
    p.maker_crop = std::array<std::uint32_t, 4>{(*crop)[0], (*crop)[1], (*crop)[2], (*crop)[3]};
  }
  const auto parent = visual_hash32_field(fields, "parent");
  const auto parent_plane = visual_hash32_field(fields, "parent_plane");
  // A parent is recorded only when both hashes are there; one alone is dropped.
  if (parent && parent_plane) p.parent = PlaneParent{*parent, *parent_plane};
  if (auto role = text_value(fields, "role")) {
    const auto r = plane_role_word(*role);
    if (!r) return std::unexpected(invalid(base::format("unknown plane role '{}'", *role)));
    p.role = *r;
  } else {
    p.role = PlaneRole::sensor;
  }
  const auto width = field_u64(fields, "width");
  if (!width) return std::unexpected(missing("plane width"));
  const auto height = field_u64(fields, "height");
  if (!height) return std::unexpected(missing("plane height"));
  p.width = *width;
  p.height = *height;
  auto black = field_f32_list(fields, "black");
  if (!black) return std::unexpected(missing("plane black"));
  auto white = field_f32_list(fields, "white");
  if (!white) return std::unexpected(missing("plane white"));
  // More levels than channels are accepted and kept; fewer are refused, as a channel would be left
  // without its level.
  if (black->size() < *channel_count || white->size() < *channel_count) {
    return std::unexpected(invalid(base::format("plane black/white hold {}/{} levels for {} channels", black->size(),
                                                white->size(), *channel_count)));
  }
  p.black = std::move(*black);
  p.white = std::move(*white);
  if (auto encoding = text_value(fields, "encoding")) {
    if (*encoding == "linear") {
      p.encoding = PlaneEncoding::linear;
    } else if (*encoding == "gamma2") {
      p.encoding = PlaneEncoding::gamma2;
    } else {
      return std::unexpected(invalid(base::format("unknown encoding '{}'", *encoding)));
    }
  } else {
    // Planes default to gamma2, unlike views, where parse_view_section defaults to linear. The two
    // defaults must not be merged.
    p.encoding = PlaneEncoding::gamma2;
  }
  p.orientation = static_cast<std::uint16_t>(field_u64(fields, "orientation").value_or(1));
  p.at = field_time(fields, "at");
  p.program = visual_text_field(fields, "program");
  return p;
}

VisualRead<std::optional<SpectralResponse>> parse_spectral_response(std::span<const QxdField> fields) {
  auto values = field_f32_list(fields, "response_values");
  // Without values there is no response, which is success with an empty optional. Once values
  // exist, the count, channels, start and step become mandatory.
  if (!values) return std::optional<SpectralResponse>{};
  const auto count = field_unsigned_strict(fields, "response_count");
  if (!count) return std::unexpected(missing("response_count"));
  const auto channels = field_unsigned_strict(fields, "response_channels");
  if (!channels) return std::unexpected(missing("response_channels"));
  std::uint64_t product = 0;
  // Zero is ruled out separately because 0 channels with an empty list would satisfy the product
  // test. The overflow check keeps a wrapped product from matching by chance. For 3 channels of 31
  // bands the list must hold 93 values.
  if (*count == 0 || *channels == 0 || __builtin_mul_overflow(*count, *channels, &product) ||
      product != values->size()) {
    return std::unexpected(invalid(base::format("response_values holds {} values for {} channels \xC3\x97 {} bands",
                                                values->size(), *channels, *count)));
  }
  SpectralResponse r;
  const auto start = field_f32(fields, "response_start");
  if (!start) return std::unexpected(missing("response_start"));
  const auto step = field_f32(fields, "response_step");
  if (!step) return std::unexpected(missing("response_step"));
  r.start = *start;
  r.step = *step;
  r.channels.reserve(static_cast<std::size_t>(*channels));
  for (std::uint64_t row = 0; row < *channels; ++row) {
    // Values are stored channel after channel. With 31 bands, row 2 covers values 62 to 92; the
    // product check above keeps the last row inside the list.
    const auto first = values->begin() + static_cast<std::ptrdiff_t>(row * *count);
    r.channels.emplace_back(first, first + static_cast<std::ptrdiff_t>(*count));
  }
  r.prior = visual_text_field(fields, "response_prior");
  r.light = visual_hash32_field(fields, "response_light");
  return std::optional<SpectralResponse>(std::move(r));
}

}  // namespace qxd
