// The English table: dispatch by key number and its shared helpers.

#include <charconv>

#include "qorvat/text/ui_text_languages.hpp"
#include "ui_text_english_parts.hpp"

namespace qorvat::text {

namespace english {

// Adds up the sizes first so that the string allocates at most once, then appends the pieces in
// order. The pieces are only views: callers pass temporaries such as the result of format_count,
// which live until the full call expression ends, and the text is copied before that. An empty
// list gives an empty text.
UiText cat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (auto p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (auto p : pieces) out.append(p);
  return UiText(std::move(out));
}

std::string decimal(std::uint64_t n) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so 24 bytes hold any input and
  // to_chars cannot run out of room. It writes no terminating zero, hence the string is built from
  // the start and end pointers.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

}  // namespace english

namespace {

// Each thread has its own counter, so the increment needs no lock or atomic, and
// ui_text_english_calls reports only the calls made on the thread that asks.
thread_local std::uint64_t t_english_calls = 0;

}  // namespace

std::uint64_t ui_text_english_calls() { return t_english_calls; }

UiText ui_text_english(const UiTextKey& key) {
  ++t_english_calls;
  // Integer division drops the last two digits: key 167 gives 1 and goes to keys_100. The count
  // above is raised before this, so a key that ends in an empty text is counted too.
  switch (key.id() / 100) {
    case 0: return english::keys_000(key);
    case 1: return english::keys_100(key);
    case 2: return english::keys_200(key);
    case 3: return english::keys_300(key);
    case 4: return english::keys_400(key);
    // Takes 500 and everything above it, so key 638, which divides to 6, also goes to keys_500.
    default: return english::keys_500(key);
  }
}

// The page number is a position in this list, so page 3 reads Recovery. Inserting or reordering a
// label shifts the meaning of the stored or passed numbers after it. Key 17 goes through here as
// well, which keeps both routes on the same wording.
UiText settings_page_label(std::uint8_t page) {
  return english::row(page, {"You", "Fleet", "Security", "Recovery", "Appearance",
                             "Notifications", "Updates", "Diagnostics", "Ideas", "Vault", "Wave",
                             "Language", "Base", "Conversations", "About"});
}

}  // namespace qorvat::text
