/*
 * Turns byte strings into hex text, showing a head, a tail and a count of the bytes left out
 * between them. The default limits come from two environment variables, read once and kept for the
 * whole process. The render functions write a marker and a length first and then lay out the rows
 * of a dump, while the secret form takes only a length and so has no bytes to show. A dump has at
 * least one head row, which the one-line layout relies on.
 */
#include "qxd/inspect/hex_dump.hpp"

#include <cstdlib>

#include "base/format.hpp"
#include "base/utf8.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/reader.hpp"

namespace qxd {
namespace {

constexpr std::uint64_t kDefaultLimit = 32;
constexpr std::size_t kRowBytes = 32;

std::optional<std::string_view> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string_view(v);
}

void append_hex_row(std::string& out, base::ByteView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
}

// "3⦉{n-1}⦊" as one bracket-coloured span: the format's inclusive length.
void append_inclusive_length(std::string& out, std::size_t n) {
  // A length of 32 prints as 31, and the test for zero keeps an empty value from wrapping to a
  // huge number.
  append_rgb_text(out, base::format("3\u2989{}\u298A", n == 0 ? 0 : n - 1), palette::bracket());
}

// The rows of a dump joined by `separator`, each row after `indent`.
void append_rows(std::string& out, const HexDump& dump, std::string_view separator, std::string_view indent) {
  bool first = true;
  const auto line = [&](const std::string& text, bool dimmed) {
    if (!first) out += separator;
    first = false;
    out += indent;
    if (dimmed) {
      append_dimmed(out, text);
    } else {
      append_white(out, text);
    }
  };
  for (const std::string& row : dump.head) line(row, false);
  if (dump.omission) line(*dump.omission, true);
  for (const std::string& row : dump.tail) line(row, false);
}

Rgb byte_marker_colour(std::string_view marker) {
  const char first = marker.empty() ? '\0' : marker.front();
  if (first == 'g' || first == 'h' || first == 'k' || first == 'm') return palette::hash();
  if (first == 'v') return palette::data();
  return palette::label();
}

void append_byte_value_head(std::string& out, std::string_view marker, std::size_t n) {
  append_styled_rgb(out, marker, byte_marker_colour(marker));
  append_inclusive_length(out, n);
  append_rgb_text(out, "\u2989", palette::bracket());
  append_styled_rgb(out, "G^0*", palette::bracket());
  out.push_back('\n');
}

}  // namespace

// Surrounding white space and one leading plus are accepted, so " +48 " gives 48. Unset, empty,
// non-digit or overflowing text falls back to 32 instead of failing.
std::uint64_t parse_hex_limit(std::optional<std::string_view> value) {
  if (!value || !is_valid_utf8(*value)) return kDefaultLimit;
  std::string_view digits = base::trim_white_space(*value);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultLimit;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kDefaultLimit;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With n at
    // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
    if (n > (UINT64_MAX - d) / 10) return kDefaultLimit;
    n = n * 10 + d;
  }
  return n;
}

const HexLimits& hex_limits() {
  // Initialised on the first call only, so later changes to the environment have no effect.
  static const HexLimits limits{parse_hex_limit(env_value("QXD_HEX_HEAD")),
                                parse_hex_limit(env_value("QXD_HEX_TAIL"))};
  return limits;
}

std::vector<std::string> hex_rows(base::ByteView bytes) {
  std::vector<std::string> rows;
  rows.reserve(bytes.size() / kRowBytes + 1);
  std::size_t at = 0;
  // The body runs once even for empty input and gives one empty row, so front() on the result is
  // valid. An input of 70 bytes gives rows of 32, 32 and 6.
  do {
    const std::size_t n = std::min(kRowBytes, bytes.size() - at);
    std::string row;
    row.reserve(n * 2);
    append_hex_row(row, bytes.subspan(at, n));
    rows.push_back(std::move(row));
    at += n;
  } while (at < bytes.size());
  return rows;
}

HexDump hex_dump(base::ByteView bytes, const HexLimits& limits) {
  HexDump dump;
  const std::uint64_t n = bytes.size();
  // The sum saturates, so huge limits keep everything instead of wrapping to a small number. With
  // limits of 32 and 32, 100 bytes keep 64 and report 36 omitted. When n exceeds the sum, both
  // limits are below n, so head and tail cannot overlap and the casts lose nothing.
  const std::uint64_t kept = limits.head > UINT64_MAX - limits.tail ? UINT64_MAX : limits.head + limits.tail;
  if (n > kept) {
    dump.head = hex_rows(bytes.first(static_cast<std::size_t>(limits.head)));
    dump.omission = base::format("... {} bytes omitted ...", n - limits.head - limits.tail);
    dump.tail = hex_rows(bytes.last(static_cast<std::size_t>(limits.tail)));
  } else {
    dump.head = hex_rows(bytes);
  }
  return dump;
}

HexDump hex_dump(base::ByteView bytes) { return hex_dump(bytes, hex_limits()); }

std::string render_byte_value(std::string_view marker, base::ByteView bytes) {
  std::string out;
  append_byte_value_head(out, marker, bytes.size());
  append_rows(out, hex_dump(bytes), "\n", "");
  out.push_back('\n');
  append_rgb_text(out, "\u298A", palette::bracket());
  return out;
}

std::string render_secret_value(std::string_view marker, std::size_t length) {
  std::string out;
  append_byte_value_head(out, marker, length);
  append_dimmed(out, base::format("({} secret bytes not shown)", length));
  out.push_back('\n');
  append_rgb_text(out, "\u298A", palette::bracket());
  return out;
}

std::string render_wrapped_data(std::uint8_t encoding, base::ByteView bytes) {
  std::string out;
  std::string marker = "v";
  std::string character;
  append_utf8(character, encoding);
  // The encoding byte may be a control character, so it is escaped before it joins the marker.
  append_printable(marker, character, false);
  append_styled_rgb(out, marker, palette::data());
  append_inclusive_length(out, bytes.size());
  append_rgb_text(out, "0x", palette::bracket());
  const HexDump dump = hex_dump(bytes);
  // A value that fits one row stays on the marker's line. The omission test is needed because a
  // shortened dump can also have a head of a single row.
  if (dump.head.size() == 1 && !dump.omission) {
    append_white(out, dump.head.front());
    return out;
  }
  out.push_back('\n');
  append_rows(out, dump, "\n", "        ");
  return out;
}

}  // namespace qxd
