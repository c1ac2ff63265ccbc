/*
 * Saves a picture with an orientation and edits as a qxd document. If source and destination are
 * the same path, the edits are appended to that file as a new view generation. Otherwise the
 * source is imported, the edits join its view transform, and the resulting document is serialised
 * and published as a new file. That file takes a free name beside the destination, so callers must
 * use the returned path, which can differ from the one they asked for.
 */
#include "farnu/convert_document.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/format.hpp"
#include "farnu/import.hpp"
#include "farnu/imported_view.hpp"
#include "base/numbered_file.hpp"
#include "qxd/visual/view_generation.hpp"
#include "qxd/visual/writer.hpp"

namespace farnu {
namespace {

// Two paths naming the same file: equal as text, or component by component.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  // Nothing is looked up on disk: "a//b" equals "a/b", but "./a" and "a" count as different, as do
  // two links to one file.
  return std::ranges::equal(a, b);
}

// The orientation and the edits in the import's view transform.
void record_edits(ImportedImage& image, std::uint16_t orientation, std::span<const ViewOp> edits) {
  const ViewOp turn{"orientation", qxd::IdtClass::technical, {static_cast<float>(orientation)}};
  if (!image.view_transform) {
    // With orientation 1 and no edits an absent transform stays absent. Any orientation other than
    // 1 creates one here, which the next line relies on.
    if (orientation != 1 || !edits.empty()) image.view_transform = ViewTransform{"qxd_rgb_linear", {}};
    if (orientation != 1) image.view_transform->ops.push_back(turn);
  } else {
    auto& ops = image.view_transform->ops;
    const auto at = std::ranges::find(ops, std::string_view("orientation"), &ViewOp::name);
    if (at != ops.end()) {
      // An existing step is overwritten where it stands, even with 1, so the requested orientation
      // replaces the imported one and is not added to it.
      at->params = turn.params;
    } else if (orientation != 1) {
      // A new orientation step goes ahead of the imported steps, while the edits are appended
      // behind them.
      ops.insert(ops.begin(), turn);
    }
  }
  if (image.view_transform) image.view_transform->ops.insert(image.view_transform->ops.end(), edits.begin(), edits.end());
}

// The plane's orientation: the transform's "orientation" step when it names 2 to 8.
std::uint16_t plane_orientation(const ImportedImage& image) {
  if (!image.view_transform) return 1;
  for (const ViewOp& op : image.view_transform->ops) {
    if (op.name != "orientation" || op.params.empty()) continue;
    // Converting a NaN or out-of-range float to an integer is undefined, so the value is brought
    // into range first. The conversion then drops the fraction: 6.9 reads as 6.
    const float p = std::isnan(op.params[0]) ? 0.0f : std::clamp(op.params[0], 0.0f, 65535.0f);
    const auto code = static_cast<std::uint16_t>(p);
    // The first orientation step that has a parameter decides; a code outside 2 to 8 counts as 1
    // and later steps are not consulted.
    return code >= 2 && code <= 8 ? code : std::uint16_t{1};
  }
  return 1;
}

// Plane names the writer takes: a name part that does not begin with a
// lowercase letter gets one in front ("0" becomes "p0"); the graphs' references follow.
void writable_plane_names(qxd::VisualDocument& doc) {
  for (qxd::VisualPlane& plane : doc.planes) {
    // The old name is kept because graph nodes refer to planes by it; they are matched against it
    // after the parts have changed.
    const std::string before = plane.section_name();
    for (std::string* part : {&plane.name_a, &plane.name_b, &plane.name_c}) {
      // An empty part becomes "p", and "Raw" becomes "pRaw".
      if (part->empty() || part->front() < 'a' || part->front() > 'z') part->insert(0, "p");
    }
    const std::string after = plane.section_name();
    if (after == before) continue;
    for (qxd::ViewGraph& graph : doc.graphs) {
      for (qxd::GraphNode& node : graph.nodes) {
        if (node.ref == before) node.ref = after;
      }
    }
  }
}

// `bytes` under the first free name beside `wanted`, whole or not at all.
std::expected<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& wanted,
                                                                 base::ByteView bytes) {
  base::FileSystem& fs = base::posix_file_system();
  // A bare file name has an empty parent path, which stands for the current folder.
  const std::filesystem::path folder_path = wanted.has_parent_path() ? wanted.parent_path() : ".";
  const auto fail = [&](const base::FileError& e) {
    return std::unexpected(base::format("{}: {}", wanted.string(), e.message()));
  };
  auto folder = fs.open_folder(folder_path);
  if (!folder) return fail(folder.error());
  // For "shot.qxd" the temporary name starts with ".shot.qxd." and ends with ".part".
  const std::string prefix = "." + wanted.filename().string() + ".";
  auto pending = base::PendingFile::create(fs, folder->get(),
                                           {.temp_prefix = prefix, .temp_suffix = ".part",
                                            .mode = base::FileMode::shared_file});
  if (!pending) return fail(pending.error());
  // The bytes go to the temporary file first, and the final name is given only after the whole
  // append succeeded. A failed write therefore never appears under the wanted name.
  if (auto wrote = pending->append(bytes); !wrote) return fail(wrote.error());
  return base::publish_numbered(*pending, wanted);
}

}  // namespace

std::expected<std::filesystem::path, std::string> convert_to_qxd_document(const std::filesystem::path& source,
                                                                          const std::filesystem::path& destination,
                                                                          std::uint16_t orientation,
                                                                          std::span<const ViewOp> edits) {
  if (same_path(source, destination)) {
    std::vector<qxd::ViewOp> ops;
    ops.reserve(edits.size());
    // The edits are repacked field by field into the qxd type that append_view_generation takes.
    for (const ViewOp& e : edits) ops.push_back(qxd::ViewOp{e.name, e.idt_class, e.params});
    if (auto appended = qxd::append_view_generation(source, orientation, ops); !appended) {
      return std::unexpected(std::move(appended.error()));
    }
    return destination;
  }
  auto imported = import_image_document(source);
  if (!imported) return std::unexpected(std::move(imported.error()));
  ImportedImage image = std::move(*imported);
  record_edits(image, orientation, edits);
  // The crop and orientation are read before the image is moved into document_with_view below. The
  // orientation must also be read after record_edits, so that it reflects the requested one.
  const std::optional<std::array<std::uint64_t, 4>> crop = image.crop;
  const std::uint16_t code = plane_orientation(image);
  writable_plane_names(image.document);
  // The import read the source's shown steps into the view transform, which
  // now holds them with the edits in their order: it alone becomes the view.
  image.document.graphs.clear();
  image.document.views.clear();
  image.document.default_view.clear();
  qxd::VisualDocument doc = document_with_view(std::move(image));
  if (!doc.planes.empty()) {
    qxd::VisualPlane& plane = doc.planes.front();
    if (crop) {
      const auto& c = *crop;
      // The crop arrives as two corners and is stored as origin and size: {10, 20, 110, 220}
      // becomes {10, 20, 100, 200}. Reversed corners give size 0 where the unsigned subtraction
      // would wrap.
      const auto span = [](std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>(b > a ? b - a : 0); };
      plane.maker_crop = std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(c[0]), static_cast<std::uint32_t>(c[1]),
                                                      span(c[0], c[2]), span(c[1], c[3])};
    } else {
      // Without a crop from the import, one already set on the first plane is removed.
      plane.maker_crop.reset();
    }
    plane.orientation = code;
  }
  auto bytes = qxd::write_visual_sections(doc);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return write_new_file(destination, *bytes);
}

}  // namespace farnu
