// Peers' texts through the text renderer: any bytes measured or drawn one way per
// input, with the way, style, position, clip and mask taken from the input's first bytes. Nothing may
// crash, read out of bounds or overflow.

#include <string_view>

#include "harness.hpp"
#include "vimra/tests/text/text_fuzz_driver.hpp"
#include "vimra/text/embedded_faces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vimra::text::TextRenderer* renderer = [] {
    auto* r = new vimra::text::TextRenderer();
    for (const auto& face : vimra::text::embedded_faces_group_b()) r->add_face(face.bytes);
    return r;
  }();
  vimra::text::testing::drive_text_renderer(*renderer, {data, size}, false);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto seed = [](std::string name, std::string_view choice, std::string_view text) {
    base::Bytes b(choice.begin(), choice.end());
    b.insert(b.end(), text.begin(), text.end());
    return Seed{std::move(name), std::move(b)};
  };
  const std::string_view plain("\0\0\0\0\0\0\0\0", 8);
  return {
      seed("label", plain, "Install updates automatically"),
      seed(
          "mixed-scripts", "\x03\x00\x01\x40\x00\x01\x05\x01",
          "Sent \U0001F600 \u0928\u092E\u0938\u094D\u0924\u0947 \x13\x1a \u05E9\u05DC\u05D5\u05DD"),
      seed("emoji-sequences", "\x02\x05\x00\x80\x09\x00\x00\x00",
           "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD "
           "\u2764\uFE0F\u263A\uFE0E"),
      seed("ill-formed", "\x00\x01\x01\xff\x12\x03\x02\x03",
           "a\xFF\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82"),
      seed("bidi-controls", "\x00\x00\x00\x10\x00\x00\x00\x00",
           "\u202Eabc\u2067\u0627\u0644\u2069\u200F1 2"),
      seed("lines", "\x02\x00\x01\x00\x21\x01\x00\x00", "one\ntwo\r\nthree\rfour\u2028five\x0b"),
  };
}

}  // namespace fuzz
