#include "farnu/visual_reimport.hpp"

#include <algorithm>
#include <utility>

#include "base/format.hpp"
#include "farnu/image_description.hpp"
#include "farnu/limits.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/open.hpp"

namespace farnu {

namespace {

// A codec's marker as it reads in a message: the character itself when printable
// ASCII, else its byte value, so that no stray byte ends up in the text.
std::string marker_text(std::uint8_t marker) {
  if (marker > 0x20 && marker < 0x7F) return std::string(1, static_cast<char>(marker));
  constexpr char kHex[] = "0123456789abcdef";
  return std::string{'\\', 'x', kHex[marker >> 4], kHex[marker & 0xF]};
}

// The bit-packed samples of the plane, as many as its size and layout call for.
std::expected<void, std::string> check_plane_samples(const qxd::VisualPlane& plane) {
  if (const auto* wrapped = std::get_if<qxd::WrappedBytes>(&plane.samples)) {
    return std::unexpected(base::format("primary plane is wrapped under codec '{}' — not a bit-packed plane",
                                        marker_text(wrapped->encoding)));
  }
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);
  const bool mosaic = plane.cfa.has_value();
  const std::uint64_t per_pixel = mosaic ? 1 : plane.channels.size();
  // The renderers unpack every sample to 16 bits.
  if (auto fits = check_picture_size(plane.width, plane.height, per_pixel * 2); !fits) return fits;
  const std::uint64_t want = plane.width * plane.height * per_pixel;  // held to the caps above
  const auto held = qxd::checked_element_count(tensor.shape);
  if (!held || *held != want) {
    const std::string layout =
        mosaic ? std::string("as a mosaic") : base::format("with {} channels", plane.channels.size());
    return std::unexpected(base::format("primary plane holds {} samples where {}×{} {} needs {}",
                                        held ? base::format("{}", *held) : std::string("too many"), plane.width,
                                        plane.height, layout, want));
  }
  return {};
}

// The steps of the default view's graph, or nothing when no view or graph is found
// or no step remains.
std::optional<ViewTransform> default_view_steps(const qxd::VisualDocument& doc) {
  if (doc.views.empty()) return std::nullopt;
  const auto named = std::find_if(doc.views.begin(), doc.views.end(),
                                  [&](const qxd::VisualView& v) { return "view." + v.name == doc.default_view; });
  const qxd::VisualView& view = named != doc.views.end() ? *named : doc.views.front();
  const auto graph = std::find_if(doc.graphs.begin(), doc.graphs.end(),
                                  [&](const qxd::ViewGraph& g) { return g.name == view.graph; });
  if (graph == doc.graphs.end()) return std::nullopt;
  ViewTransform out{.space = "qxd_rgb_linear", .ops = {}};
  for (qxd::ViewOp& op : qxd::user_ops(*graph)) {
    out.ops.push_back(ViewOp{.name = std::move(op.name), .idt_class = op.idt_class, .params = std::move(op.params)});
  }
  if (out.ops.empty()) return std::nullopt;
  return out;
}

// The plane's orientation (2 to 8) joins a view transform that states none of its own.
void add_plane_orientation(std::optional<ViewTransform>& view, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return;
  if (!view) {
    view = orientation_view_transform(orientation);
    return;
  }
  const auto stated = std::find_if(view->ops.begin(), view->ops.end(),
                                   [](const ViewOp& op) { return op.name == "orientation" && !op.params.empty(); });
  if (stated != view->ops.end() && orientation_from_param(stated->params.front()) != 1) return;
  view->ops.insert(view->ops.begin(), ViewOp{.name = "orientation",
                                             .idt_class = qxd::IdtClass::technical,
                                             .params = {static_cast<float>(orientation)}});
}

// The plane's crop (x, y, width, height) as start and end, when it is not empty
// and lies wholly inside the plane.
std::optional<std::array<std::uint64_t, 4>> plane_crop(const qxd::VisualPlane& plane) {
  if (!plane.maker_crop) return std::nullopt;
  const auto [x, y, w, h] = *plane.maker_crop;
  // Ends are summed wide; one past 32 bits is refused, as its 32-bit sum would wrap.
  const std::uint64_t x1 = std::uint64_t{x} + w, y1 = std::uint64_t{y} + h;
  if (w == 0 || h == 0 || x1 > std::uint64_t{0xFFFFFFFF} || y1 > std::uint64_t{0xFFFFFFFF}) return std::nullopt;
  if (x1 > plane.width || y1 > plane.height) return std::nullopt;
  return std::array<std::uint64_t, 4>{x, y, x1, y1};
}

}  // namespace

std::expected<ImportedImage, std::string> imported_from_document(qxd::VisualDocument doc) {
  if (doc.planes.empty()) return std::unexpected(std::string("missing 'plane'"));
  auto primary = std::find_if(doc.planes.begin(), doc.planes.end(),
                              [](const qxd::VisualPlane& p) { return p.role == qxd::PlaneRole::sensor; });
  if (primary == doc.planes.end()) primary = doc.planes.begin();
  if (auto ok = check_plane_samples(*primary); !ok) return std::unexpected(std::move(ok.error()));
  // What reads the image reads its first plane.
  std::rotate(doc.planes.begin(), primary, primary + 1);
  const qxd::VisualPlane& plane = doc.planes.front();

  ImportedImage out;
  out.view_transform = default_view_steps(doc);
  add_plane_orientation(out.view_transform, plane.orientation);
  out.crop = plane_crop(plane);
  if (doc.capture) out.baseline_exposure = doc.capture->baseline;
  out.document = std::move(doc);
  return out;
}

std::expected<ImportedImage, std::string> reimport_visual_document(base::ByteView bytes) {
  auto doc = qxd::open_visual_document(bytes);
  if (!doc) return std::unexpected(doc.error().display());
  return imported_from_document(std::move(*doc));
}

}  // namespace farnu
