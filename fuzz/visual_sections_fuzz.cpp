// Untrusted bytes through the visual section readers and the unpacking of
// bit-packed samples: a result or an error, never a crash or an allocation a
// peer's shape asks for. The input's first bytes are a bit depth and a shape for
// the unpacking, the rest its data and, read as a list of fields, one section for
// every reader. What reads holds what the readers promise.

#include "harness.hpp"
#include "qxd/tensor_unpack.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/plane_section.hpp"
#include "qxd/visual/track_sections.hpp"
#include "qxd/tests/spectral_image/image_doc_fixture.hpp"

namespace {

// Levels may outnumber the channels but not fall short, so code that indexes black or white by
// channel stays in range.
void check_plane(const qxd::VisualPlane& p) {
  fuzz::check(!p.channels.empty(), "a channel at least");
  fuzz::check(p.black.size() >= p.channels.size() && p.white.size() >= p.channels.size(), "a level per channel");
  if (p.cfa) {
    std::uint64_t product = 1;
    for (std::uint64_t d : p.cfa->shape) product *= d;
    // A 2 by 2 tile needs four bytes. A zero dimension would match an empty tile, 0 == 0, so a
    // zero product is refused separately.
    fuzz::check(p.cfa->shape.size() >= 2 && product == p.cfa->bytes.size() && product != 0, "a filled tile");
  }
}

}  // namespace

// One input serves two independent uses: the bytes after the shape are unpacked as samples, then
// parsed again from their start as fields. The field list goes to every section reader whatever it
// describes, so readers also meet fields meant for others.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t depth = in.byte();
  qxd::Shape64 shape;
  // Zero to three dimensions, each any 32-bit value, so a few input bytes can claim far more
  // elements than the data holds.
  for (std::uint8_t n = in.byte() % 4; n > 0; --n) shape.push_back(in.u32());
  const base::ByteView rest = in.rest();
  const qxd::BitPackedTensor packed{depth, shape, base::Bytes(rest.begin(), rest.end())};
  if (auto samples = qxd::unpack_u16(packed)) {
    // The count starts at 1 because an empty shape has one element, the product of no dimensions.
    std::uint64_t count = 1;
    for (std::uint64_t d : shape) count *= d;
    fuzz::check(samples->size() == count, "one sample per element");
    // At depth 16 any uint16_t fits, so the shift is skipped; at depth 12 a sample must be below
    // 4096.
    for (std::uint16_t s : *samples) fuzz::check(depth == 16 || s < (1u << depth), "a sample within its depth");
  }
  (void)qxd::unpack_u8(packed);

  std::vector<qxd::QxdField> fields;
  std::size_t pos = 0;
  // The loop ends only if each successful parse moves `pos` forward. The first field that fails
  // stops it, and the fields read before it still go to the readers.
  while (pos < rest.size()) {
    auto f = qxd::QxdField::parse(rest, pos);
    if (!f) break;
    fields.push_back(std::move(*f));
  }
  if (auto plane = qxd::parse_plane_section("b0", "s0", "sensor", fields)) check_plane(*plane);
  // Reading can succeed and still give no response, so both layers are tested before the rows are
  // used. Row 0 is indexed only inside the loop, where at least one row exists.
  if (auto response = qxd::parse_spectral_response(fields); response && *response) {
    for (const auto& row : (*response)->channels) fuzz::check(row.size() == (*response)->channels[0].size(), "equal rows");
  }
  (void)qxd::parse_capture_section(fields);
  (void)qxd::parse_foreign_section(fields);
  (void)qxd::parse_track_section("b0", fields);
  (void)qxd::parse_span_section("b0", "s0", fields);
  (void)qxd::parse_view_section("v0", fields);
  if (auto graph = qxd::parse_graph_section("g0", fields)) {
    // The root is an index into the nodes, with 0 as its value when there are none. It is checked
    // before user_ops gets the graph.
    fuzz::check(graph->nodes.empty() ? graph->root == 0 : graph->root < graph->nodes.size(), "the root names a node");
    (void)qxd::user_ops(*graph);
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace qxd::testing;
  using qxd::QxdType;
  // The counts agree with each other: four samples and a four-byte tile for 2 by 2 pixels, two
  // curve values for a count of 2, and four response values for two channels of two.
  const NamedValues plane = {
      {"role", QxdType::a("sensor")},
      {"width", QxdType::u(2)},
      {"height", QxdType::u(2)},
      {"channel_count", QxdType::u(1)},
      {"channel_names", QxdType::a("raw")},
      {"layout", QxdType::a("mosaic")},
      {"cfa", QxdType::tensor(qxd::Tensor({2, 2}, std::vector<std::uint8_t>{0, 1, 1, 2}))},
      {"black", f32s({0})},
      {"white", f32s({4095})},
      {"samples", QxdType::p(qxd::BitPackedTensor::from_u16_samples({2, 2}, 12, std::vector<std::uint16_t>{1, 2, 3, 4}))},
      {"curve_start", f32s({400})},
      {"curve_step", f32s({10})},
      {"curve_counts", u32s({2})},
      {"curve_values", f32s({0.5f, 0.25f})},
      {"response_values", f32s({1, 2, 3, 4})},
      {"response_count", QxdType::u(2)},
      {"response_channels", QxdType::u(2)},
      {"response_start", QxdType::f5(400)},
      {"response_step", QxdType::f5(10)},
  };
  auto with_prefix = [](base::Bytes prefix, const NamedValues& fields) {
    // The fields are encoded behind the prefix, which must be a complete depth and shape header,
    // or the target would take the first field bytes as dimensions.
    for (const qxd::QxdField& f : as_fields(fields)) f.encode_into(prefix);
    return prefix;
  };
  // Graph fields share one list with fields for other readers. The node lists run in parallel:
  // `param_counts` {0, 1} gives the single value 0.5 to the second node, exposure, which is also
  // the root, index 1.
  const NamedValues graph = {{"ops", QxdType::a("plane\nexposure")},
                             {"classes", QxdType::a("technical\ncreative")},
                             {"arity", u32s({0, 1})},
                             {"param_counts", u32s({0, 1})},
                             {"params", f32s({0.5f})},
                             {"refs", QxdType::a("plane.b0.s0.sensor\n-")},
                             {"root", QxdType::u(1)},
                             {"kind", QxdType::a("beam")},
                             {"role", QxdType::a("capture")},
                             {"first", QxdType::i(-3)},
                             {"data", QxdType::a("plane.b0.s0.sensor")},
                             {"exposure_s", QxdType::f5(0.01f)},
                             {"xmp", QxdType::v('b', {'<', '/', '>'})},
                             {"purpose", QxdType::a("preview")}};
  // The prefix {8, 0} has no dimensions, so fields start at the third byte. With high bytes first,
  // huge-shape claims 65536 by 65536 by 3 elements backed only by the plane's fields, and depth-16
  // claims two samples, exactly its four data bytes.
  return {
      {"graph-track-capture", with_prefix({8, 0}, graph)},
      {"plane-12-bit", with_prefix({12, 1, 0, 0, 0, 3}, plane)},
      {"huge-shape", with_prefix({14, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 3}, plane)},
      {"depth-16", base::Bytes{16, 1, 0, 0, 0, 2, 0x12, 0x34, 0x56, 0x78}},
  };
}

}  // namespace fuzz
