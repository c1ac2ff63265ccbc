// Interface texts in every language: the input picks a key, its values (texts
// of any bytes among them) and a display base, and the key is looked up through
// every table. Nothing may crash or read out of bounds; a key's texts are put
// in verbatim, so each one shows whole in its result.

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "harness.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace {

using qorvat::text::UiArg;
using qorvat::text::UiTextKey;

std::string_view as_text(base::ByteView b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t base = in.byte();
  const std::uint16_t id = static_cast<std::uint16_t>(in.u16() % qorvat::text::kUiTextKeyCount);
  const std::string_view sig = qorvat::text::kUiTextSignatures[id];
  std::vector<UiArg> args;
  std::vector<std::string_view> texts;
  for (char kind : sig) {
    switch (kind) {
      case 't':
      case 'o': {
        const std::uint8_t len = in.byte();
        const std::string_view t = as_text(in.take(len == 255 ? 0 : len));
        if (kind == 'o' && len == 255) {
          args.push_back(UiArg::optional_text(std::nullopt));
        } else {
          args.push_back(kind == 't' ? UiArg::text(t) : UiArg::optional_text(t));
          texts.push_back(t);
        }
        break;
      }
      case 'f': args.push_back(UiArg::flag(in.byte() & 1)); break;
      case 'e': args.push_back(UiArg::enumeration(in.byte())); break;
      case 'u': args.push_back(UiArg::u32(in.u32())); break;
      case 'i': args.push_back(UiArg::i32(static_cast<std::int32_t>(in.u32()))); break;
      case 'q': args.push_back(UiArg::u64(std::uint64_t{in.u32()} << 32 | in.u32())); break;
      case 'l': args.push_back(UiArg::i64(static_cast<std::int64_t>(std::uint64_t{in.u32()} << 32 | in.u32()))); break;
    }
  }
  bool texts_are_utf8 = true;
  for (std::string_view t : texts) texts_are_utf8 = texts_are_utf8 && base::utf8_lossy(t) == t;
  const auto key = UiTextKey::make(id, args);
  fuzz::check(key.has_value(), "a key built from its own signature");
  qorvat::text::set_display_base(base);
  for (int language = 0; language < 17; ++language) {
    qorvat::text::set_interface_language(static_cast<std::uint8_t>(language == 16 ? in.byte() : language));
    const qorvat::text::UiText text = qorvat::text::ui_text(*key);
    // The tables' own texts are valid UTF-8, so the result is whenever the key's texts are.
    if (texts_are_utf8) fuzz::check(base::utf8_lossy(text.view()) == text.view(), "valid UTF-8", text.view());
    // Keys 217 and 553 leave out an empty text, and 615 may leave out its
    // fraction; every other text shows whole.
    for (std::string_view t : texts) {
      if (!t.empty() && id != 217 && id != 553 && id != 615 && text.view().find(t) == std::string_view::npos) {
        fuzz::fail("a key's text is inserted verbatim", t);
      }
    }
  }
  qorvat::text::set_interface_language(0);
  qorvat::text::set_display_base(12);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto seed = [](std::string name, std::initializer_list<std::uint8_t> head, std::string_view tail = {}) {
    base::Bytes b(head);
    b.insert(b.end(), tail.begin(), tail.end());
    return Seed{std::move(name), std::move(b)};
  };
  return {
      seed("fixed-key", {12, 0, 0}),
      seed("count-zero-dozenal", {12, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0}),
      seed("count-decimal", {10, 0, 239, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3}),
      seed("page-past-the-list", {12, 0, 17, 200}),
      seed("stage-past-the-list", {16, 0, 174, 255}),
      seed("length-extremes", {10, 0, 130, 0x80, 0, 0, 0}),
      seed("seconds-negative", {10, 0, 164, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1, 0xF0}),
      seed("device-name", {12, 1, 0x50, 16}, "{}\xFF\xC0\x80\xED\xA0\x80" "abcdefghi"),
      seed("enrol-without-owner", {10, 0, 99, 0, 0, 0, 0, 0, 0, 0, 1, 255}),
      seed("enrol-with-owner", {10, 0, 99, 0, 0, 0, 0, 0, 0, 0, 3, 3}, "ana"),
      seed("attachment-line", {12, 0, 217, 0, 1, 'b', 1, 'c', 0}),
      seed("attachment", {12, 2, 41, 1, 'a', 0, 2, '4', 'K', 1}),
      seed("digit-words", {12, 2, 103, 255, 4}, "Zila"),
      seed("exit-status", {16, 2, 68, 0x80, 0, 0, 0}),
      seed("earlier-bytes", {12, 2, 66, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2}, "ok"),
      seed("language-byte-past-the-last", {12, 0, 5, 200}),
  };
}

}  // namespace fuzz
