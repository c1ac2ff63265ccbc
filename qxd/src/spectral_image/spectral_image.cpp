/*
 * Turns the bytes of a file into a SpectralImage, or into the first error met on the way. The
 * header gives a table of contents, through which each section is read as a list of named fields;
 * of the sections read by optional_section, only "spectral_image" has to be present. Channels are
 * built from their names before the response curves are read, because read_curves matches its
 * arrays to them by index. Sample data is taken over still bit-packed, and no sample is unpacked
 * here.
 */
#include "qxd/spectral_image/spectral_image.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/header.hpp"

namespace qxd {

namespace {


// Leaves the whole expected in var, so the value is read as *var, and returns from the enclosing
// function on an error. It expands to several statements, so under an if it needs braces.
#define QXD_TAKE(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(std::move(var.error()))

// The section's fields, nothing when absent; a read failure is a Parse error.
ImageRead<std::optional<std::vector<QxdField>>> optional_section(base::ByteView bytes, const TocList& toc,
                                                                 std::string_view name) {
  // The result has two layers: callers strip the read error with QXD_TAKE, then test the optional
  // to learn whether the section exists.
  auto fields = read_section_fields(bytes, toc, name);
  if (!fields) return std::unexpected(VisualMetaError::parse(std::move(fields.error())));
  return std::move(*fields);
}

// The renderer divides by the tile's sides: at least two, none zero, and the data
// exactly their product.
ImageRead<CfaPattern> cfa_pattern(const QxdType* v) {
  if (!v) return std::unexpected(VisualMetaError::missing_field("cfa"));
  const Tensor* t = v->kind() == Kind::t_u3 ? v->get_if<Tensor>() : nullptr;
  if (!t) return std::unexpected(VisualMetaError::bad_field("cfa is not a u8 tensor"));
  const Shape64& shape = t->shape();
  // std::get throws if the tensor holds another element type, so this line depends on the t_u3
  // check above.
  const auto& data = std::get<std::vector<std::uint8_t>>(t->data());
  if (shape.size() < 2 || std::find(shape.begin(), shape.end(), 0) != shape.end()) {
    return std::unexpected(
        VisualMetaError::bad_field(base::format("cfa shape {} is not a tile of two or more non-zero sides", shape_text(shape))));
  }
  // The product is checked because the shape comes from the file. A 2x2 tile must carry exactly 4
  // bytes; a shape with no usable count is refused with the same error as a mismatch.
  const auto count = checked_element_count(shape);
  if (!count || *count != data.size()) {
    return std::unexpected(
        VisualMetaError::bad_field(base::format("cfa holds {} bytes for shape {}", data.size(), shape_text(shape))));
  }
  return CfaPattern{shape, base::Bytes(data.begin(), data.end())};
}

// Fills the channels' curves from the "spectral_response" fields.
ImageRead<void> read_curves(std::span<const QxdField> fields, std::vector<SpectralChannel>& channels) {
  QXD_TAKE(starts, require_f32_vec(fields, "curve_start"));
  QXD_TAKE(steps, require_f32_vec(fields, "curve_step"));
  QXD_TAKE(counts, require_u32_vec(fields, "curve_counts"));
  QXD_TAKE(values, require_f32_vec(fields, "curve_values"));
  const std::size_t n = channels.size();
  // Starts, steps and counts are parallel arrays with one entry per channel; the values of all
  // curves lie end to end in a single array.
  if (starts->size() != n || steps->size() != n || counts->size() != n) {
    return std::unexpected(VisualMetaError::bad_field(base::format("spectral_response arrays sized {}/{}/{} for {} channels",
                                                         starts->size(), steps->size(), counts->size(), n)));
  }
  // With counts {3, 0, 2}, channel 0 takes values 0 to 2, channel 1 gets no curve and channel 2
  // takes values 3 and 4.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = (*counts)[i];
    // The channel keeps an empty response, and its start and step are ignored.
    if (c == 0) continue;
    // offset never exceeds the size, so the subtraction cannot wrap, whereas offset + c might
    // where size_t is 32 bits wide.
    if (c > values->size() - offset) {
      return std::unexpected(VisualMetaError::bad_field("curve_values shorter than curve_counts total"));
    }
    const auto first = values->begin() + static_cast<std::ptrdiff_t>(offset);
    channels[i].response = ResponseCurve{std::vector<float>(first, first + static_cast<std::ptrdiff_t>(c)),
                                         (*starts)[i], (*steps)[i]};
    offset += c;
  }
  return {};
}

// The length of param_counts sets the number of operations, and the ops and classes texts are
// split against that same number. Parameters are cut from one shared array in order, as the curves
// are, but an operation with a count of 0 is still kept, with an empty parameter list.
ImageRead<SpectralViewTransform> read_view_transform(std::span<const QxdField> fields) {
  SpectralViewTransform out;
  QXD_TAKE(space, require_text(fields, "space"));
  out.space = std::move(*space);
  QXD_TAKE(counts, require_u32_vec(fields, "param_counts"));
  const std::size_t m = counts->size();
  QXD_TAKE(ops_text, require_text(fields, "ops"));
  QXD_TAKE(ops, split_rows(*ops_text, m, "view_transform ops"));
  QXD_TAKE(classes_text, require_text(fields, "classes"));
  QXD_TAKE(classes, split_rows(*classes_text, m, "view_transform classes"));
  QXD_TAKE(params, require_f32_vec(fields, "params"));
  out.ops.reserve(m);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t c = (*counts)[i];
    if (c > params->size() - offset) {
      return std::unexpected(VisualMetaError::bad_field("view_transform params shorter than param_counts total"));
    }
    // An unknown class word fails the whole transform instead of dropping one operation, so the
    // order of the operations stays complete.
    QXD_TAKE(idt, idt_class_word((*classes)[i]));
    const auto first = params->begin() + static_cast<std::ptrdiff_t>(offset);
    out.ops.push_back(ViewOp{std::move((*ops)[i]), *idt, std::vector<float>(first, first + static_cast<std::ptrdiff_t>(c))});
    offset += c;
  }
  return out;
}

}  // namespace

// There is no error path here: a provenance section stops parse_spectral_image only when its field
// list cannot be read.
ImageProvenance parse_provenance(std::span<const QxdField> fields) {
  return ImageProvenance{optional_text(fields, "handle"), optional_hash32(fields, "calibration_hash"),
                         optional_hash32(fields, "camera_oxq"), optional_hash32(fields, "identity")};
}

ImageRead<SpectralImage> parse_spectral_image(base::ByteView bytes) {
  auto header = QxdHeader::parse(bytes);
  if (!header) return std::unexpected(VisualMetaError::parse(std::move(header.error())));
  const TocList& toc = header->toc;
  QXD_TAKE(main, optional_section(bytes, toc, "spectral_image"));
  if (!*main) return std::unexpected(VisualMetaError::no_section("spectral_image"));
  // A reference into main, not a copy. The samples tensor is moved out through it below, so
  // nothing after that point should read the "samples" field again.
  std::vector<QxdField>& fields = **main;

  SpectralImage out;
  QXD_TAKE(width, require_u64(fields, "width"));
  QXD_TAKE(height, require_u64(fields, "height"));
  QXD_TAKE(channel_count, require_u64(fields, "channel_count"));
  QXD_TAKE(black, require_f32_vec(fields, "black"));
  QXD_TAKE(white, require_f32_vec(fields, "white"));
  QXD_TAKE(names_text, require_text(fields, "channel_names"));
  QXD_TAKE(layout, require_text(fields, "layout"));
  out.width = *width;
  out.height = *height;
  out.make = optional_text(fields, "make");
  out.model = optional_text(fields, "model");
  // The samples are moved out of the parsed field: they are copied once, from the bytes.
  const auto samples_field = std::find_if(fields.begin(), fields.end(), [](const QxdField& f) { return f.name == "samples"; });
  // A field that is present but holds no value counts as missing; without this test front() would
  // be called on an empty list.
  if (samples_field == fields.end() || samples_field->values.empty()) {
    return std::unexpected(VisualMetaError::missing_field("samples"));
  }
  const BitPackedTensor* samples = samples_field->values.front().get_if<BitPackedTensor>();
  if (!samples) return std::unexpected(VisualMetaError::bad_field("samples is not a BitPackedTensor"));
  // The field list is ours and not const: its tensor may be moved from.
  out.samples = std::move(*const_cast<BitPackedTensor*>(samples));

  // The "cfa" field is required for a mosaic and is not looked at for a planar image. Any other
  // layout word is an error, not a default.
  if (*layout == "mosaic") {
    QXD_TAKE(cfa, cfa_pattern(field_first_value(fields, "cfa")));
    out.cfa = std::move(*cfa);
  } else if (*layout != "planar") {
    return std::unexpected(VisualMetaError::bad_field(base::format("unknown layout '{}'", *layout)));
  }

  // Names are separated by newlines, so two newlines mean three names. The result is at least 1,
  // which means a channel_count of 0 is refused below.
  const auto names = static_cast<std::uint64_t>(std::count(names_text->begin(), names_text->end(), '\n')) + 1;
  // Comparing before the split ties the size of the channel list to text that is really there, not
  // to a number claimed by the file.
  if (names != *channel_count) {
    return std::unexpected(
        VisualMetaError::bad_field(base::format("channel_names carries {} names for {} channels", names, *channel_count)));
  }
  QXD_TAKE(rows, split_rows(*names_text, names, "channel_names"));
  out.channels.reserve(rows->size());
  // Every channel starts without a curve; read_curves fills in those that have one.
  for (std::string& name : *rows) out.channels.push_back(SpectralChannel{std::move(name), std::nullopt});

  QXD_TAKE(response, optional_section(bytes, toc, "spectral_response"));
  if (*response) {
    QXD_TAKE(ok, read_curves(**response, out.channels));
  }
  QXD_TAKE(provenance, optional_section(bytes, toc, "provenance"));
  if (*provenance) out.provenance = parse_provenance(**provenance);

  // Black and white levels are matched to channels by position, so both need exactly one entry per
  // channel.
  if (black->size() != *channel_count || white->size() != *channel_count) {
    return std::unexpected(VisualMetaError::bad_field(base::format("black/white length {}/{} != channel count {}",
                                                         black->size(), white->size(), *channel_count)));
  }
  out.black = std::move(*black);
  out.white = std::move(*white);

  QXD_TAKE(profile, read_colour_profile_section(bytes, toc));
  out.colour_profile = std::move(*profile);
  QXD_TAKE(view, optional_section(bytes, toc, "view_transform"));
  if (*view) {
    QXD_TAKE(transform, read_view_transform(**view));
    out.view_transform = std::move(*transform);
  }
  return out;
}

#undef QXD_TAKE

}  // namespace qxd
