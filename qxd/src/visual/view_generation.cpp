/*
 * Appends a new generation to an existing document so that it shows a new graph and view. The
 * newest generation is decoded to find the source plane, the class for the graph and the values
 * the visual section must repeat. The graph and view are then built, every earlier graph and view
 * is listed as dropped, and the whole request goes to the appender in one call. Each failure along
 * the way is returned as display text.
 */
#include "qxd/visual/view_generation.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.hpp"
#include "qxd/container/document_appender.hpp"
#include "qxd/container/positioned_file.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/open.hpp"
#include "qxd/visual/section_fields.hpp"

namespace qxd {
namespace {

QxdSection section_of(std::string name, const VisualFields& fields) {
  QxdSection s(std::move(name));
  for (const auto& [field, value] : fields) s.add_value(field, value);
  return s;
}

// The plane the shown graph reads, else the first sensor plane, else the first.
std::optional<std::string> source_plane(const VisualDocument& doc) {
  // First match in node order; a graph without a plane node falls through to the planes.
  if (const ViewGraph* graph = display_graph(doc)) {
    for (const GraphNode& node : graph->nodes) {
      if (node.op == "plane") return node.ref;
    }
  }
  for (const VisualPlane& p : doc.planes) {
    if (p.role == PlaneRole::sensor) return p.section_name();
  }
  if (doc.planes.empty()) return std::nullopt;
  return doc.planes.front().section_name();
}

}  // namespace

std::expected<void, std::string> append_view_generation(const std::filesystem::path& path, std::uint16_t orientation,
                                                        std::span<const ViewOp> edits) {
  std::vector<ViewOp> ops;
  // Orientation 1 adds no op. Any other value becomes the first op, so the edits come after it in
  // the list.
  if (orientation != 1) ops.push_back(ViewOp{"orientation", IdtClass::technical, {static_cast<float>(orientation)}});
  ops.insert(ops.end(), edits.begin(), edits.end());
  // Opened for reading first, so that a missing or unreadable file names its path.
  if (auto readable = PosixFile::open_read(path); !readable) return std::unexpected(std::move(readable.error()));
  auto appender = DocumentAppender::open(path);
  if (!appender) return std::unexpected(base::format("{}: {}", path.string(), appender.error()));
  // Widened to 64 bits before the addition. A newest generation of 3 yields the names g4 and v4.
  const std::uint64_t n = std::uint64_t{appender->container().generation} + 1;
  auto doc = decode_visual_document(appender->file(), appender->container().newest);
  if (!doc) return std::unexpected(doc.error().display());
  const std::optional<std::string> plane = source_plane(*doc);
  if (!plane) return std::unexpected(VisualDocumentError(VisualDocumentError::Missing{"plane"}).display());
  std::optional<IdtClass> idt;
  if (doc->characterization && !doc->characterization->patches.empty()) {
    idt = doc->characterization->patches.front().idt_class;
  }
  const ViewGraph graph = build_default_graph(base::format("g{}", n), *plane, idt, ops);
  const VisualView view = visual_view_on(base::format("v{}", n), graph);

  VisualFields visual;
  // The visual section is written whole, so the track list, title and text are carried over from
  // the decoded document, while default_view moves to the new view.
  visual.emplace_back("tracks", QxdType::a(join_lines([&] {
                        std::vector<std::string> names;
                        for (const VisualTrack& t : doc->tracks) names.push_back(t.name);
                        return names;
                      }())));
  visual.emplace_back("default_view", QxdType::a("view." + view.name));
  if (!doc->title.empty()) visual.emplace_back("title", QxdType::a(doc->title));
  if (!doc->text.empty()) visual.emplace_back("text", QxdType::a(doc->text));

  GenerationRequest request;
  request.sections.push_back(GenerationSection{section_of("visual", visual), std::nullopt});
  request.sections.push_back(GenerationSection{section_of("graph." + graph.name, graph_section_fields(graph)), std::nullopt});
  request.sections.push_back(GenerationSection{section_of("view." + view.name, view_section_fields(view)), std::nullopt});
  request.tool = "farnu";
  request.action = "view";
  // The new graph and view replace every earlier one.
  for (const TocEntry& entry : appender->container().newest.header.toc) {
    const std::string_view name = entry.name;
    if (name.starts_with("graph.") || name.starts_with("view.")) request.dropped.emplace_back(name);
  }
  auto appended = appender->append(request);
  if (!appended) return std::unexpected(appended.error().display());
  return {};
}

}  // namespace qxd
