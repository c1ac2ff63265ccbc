#pragma once
// A renderer with all twenty faces, made once per test binary, and helpers to look at
// what a layout chose.

#include <string>
#include <string_view>

#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::text::testing {

// All faces added, as after the application's init. Tests may draw with it; tests that
// count or bound the caches make their own renderer.
inline TextRenderer& full_renderer() {
  static TextRenderer* renderer = [] {
    auto* r = new TextRenderer();
    for (const EmbeddedFace& face : embedded_faces_group_b()) r->add_face(face.bytes);
    return r;
  }();
  return *renderer;
}

inline std::string face_family(TextRenderer& r, FaceId id) {
  return r.fonts().db().face(id)->info().family;
}

inline std::uint16_t face_weight(TextRenderer& r, FaceId id) {
  return r.fonts().db().face(id)->info().weight;
}

// The embedded face that `id` was made from, by its position in the table.
inline std::string_view face_name(FaceId id) {
  auto a = embedded_faces_group_a();
  auto b = embedded_faces_group_b();
  return id.index < a.size() ? a[id.index].name : b[id.index - a.size()].name;
}

}  // namespace vimra::text::testing
