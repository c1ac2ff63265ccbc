// Untrusted text through the text renderer: measuring and every way of drawing it.

#include <cstddef>
#include <cstdint>

#include "../vimra/tests/text/text_fuzz_driver.hpp"
#include "vimra/text/embedded_faces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vimra::text::TextRenderer* renderer = [] {
    auto* r = new vimra::text::TextRenderer();
    for (const auto& face : vimra::text::embedded_faces_group_b()) r->add_face(face.bytes);
    return r;
  }();
  vimra::text::testing::drive_text_renderer(*renderer, {data, size});
  return 0;
}
