// Untrusted bytes as an image document imported again: a document or the decode
// error, never a crash or a read past the input. What is imported holds, in its
// first plane, bit-packed samples for its whole size, a crop inside that plane, a
// view transform only with steps, and the plane's orientation when it states one;
// the import pipeline answers for such bytes with the same document.

#include "farnu/image_description.hpp"
#include "farnu/import.hpp"
#include "farnu/limits.hpp"
#include "farnu/sniff.hpp"
#include "farnu/tests/visual_documents.hpp"
#include "farnu/visual_reimport.hpp"
#include "harness.hpp"
#include "qxd/tests/visual/visual_fixture.hpp"
#include "qxd/visual/open.hpp"
#include "qxd/visual/writer.hpp"

namespace {

void check_imported(const farnu::ImportedImage& got, std::size_t opened_planes) {
  const qxd::VisualDocument& doc = got.document;
  fuzz::check(doc.planes.size() == opened_planes, "every plane is kept");
  const qxd::VisualPlane& plane = doc.planes.front();
  const auto* tensor = std::get_if<qxd::BitPackedTensor>(&plane.samples);
  fuzz::check(tensor != nullptr, "the first plane is bit-packed");
  const std::uint64_t pixels = plane.width * plane.height;
  fuzz::check(plane.height == 0 || pixels / plane.height == plane.width, "the size does not wrap");
  fuzz::check(pixels <= farnu::kMaxPicturePixels, "the size is within the cap");
  const std::uint64_t per_pixel = plane.cfa ? 1 : plane.channels.size();
  fuzz::check(qxd::checked_element_count(tensor->shape) == pixels * per_pixel, "the samples fill the size");
  if (got.crop) {
    const auto [x0, y0, x1, y1] = *got.crop;
    fuzz::check(x0 < x1 && x1 <= plane.width && y0 < y1 && y1 <= plane.height, "the crop lies inside the plane");
  }
  if (got.view_transform) {
    fuzz::check(got.view_transform->space == "qxd_rgb_linear" && !got.view_transform->ops.empty(),
                "a view transform has steps");
  }
  if (plane.orientation >= 2 && plane.orientation <= 8) {
    fuzz::check(got.view_transform.has_value(), "an orientation is shown by a view transform");
    bool stated = false;
    for (const farnu::ViewOp& op : got.view_transform->ops) {
      if (op.name == "orientation" && !op.params.empty()) {
        stated = farnu::orientation_from_param(op.params.front()) != 1;
        break;
      }
    }
    fuzz::check(stated, "the first orientation step is a valid one");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const base::ByteView bytes(data, size);
  const auto got = farnu::reimport_visual_document(bytes);
  if (!got) {
    fuzz::check(!got.error().empty(), "a refusal says why");
    return 0;
  }
  check_imported(*got, qxd::open_visual_document(bytes).value().planes.size());
  if (farnu::sniff_image_format(bytes) == farnu::ImageFormat::Qxd) {
    const auto imported = farnu::import_image_bytes("input", bytes);
    fuzz::check(imported && imported->document == got->document && imported->view_transform == got->view_transform &&
                    imported->crop == got->crop,
                "import answers with the re-imported document");
  }
  return 0;
}

namespace fuzz {

namespace {

base::Bytes written(const qxd::VisualDocument& doc) {
  auto bytes = qxd::write_visual_sections(doc);
  if (!bytes) fail("seed document", bytes.error());
  return *bytes;
}

}  // namespace

std::vector<Seed> seeds() {
  using farnu::testing::graph;
  using farnu::testing::node;
  using farnu::testing::planar;
  using farnu::testing::view;

  // Planes behind a preview, a view with its own orientation and a crop that fits.
  qxd::VisualDocument shown = farnu::testing::base_document();
  shown.planes.insert(shown.planes.begin(), planar("prev", qxd::PlaneRole::preview, 1));
  shown.planes[1].orientation = 6;
  shown.planes[1].maker_crop = std::array<std::uint32_t, 4>{1, 0, 3, 2};
  shown.graphs = {graph("g", {node("orientation", {3.0f}), node("exposure", {0.5f}, qxd::IdtClass::creative)})};
  shown.views = {view("main", "g")};

  qxd::VisualDocument wrapped = farnu::testing::base_document();
  wrapped.planes[0].samples = qxd::WrappedBytes{'j', {1, 2, 3}};

  qxd::VisualDocument short_mosaic = farnu::testing::base_document();
  short_mosaic.planes[0] = farnu::testing::mosaic("raw", {2, 3});

  return {{"full", written(qxd::testing::full_document())},
          {"shown", written(shown)},
          {"wrapped", written(wrapped)},
          {"short-mosaic", written(short_mosaic)}};
}

}  // namespace fuzz
