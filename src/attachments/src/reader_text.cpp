#include "qorvat/attachments/reader_text.hpp"

namespace qorvat::attachments {
namespace {

// Bytes of a valid UTF-8 sequence at `at`, 0 when none starts there.
std::size_t valid_sequence(base::ByteView b, std::size_t at) {
  const std::uint8_t c = b[at];
  if (c < 0x80) return 1;
  std::size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  if (n == 0 || at + n > b.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b[at + k] & 0xC0) != 0x80) return 0;
  }
  const std::uint8_t c1 = b[at + 1];
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) {
    return 0;
  }
  return n;
}

// The bytes one U+FFFD stands for at `at`, where no valid sequence starts: the
// longest start of a sequence that could still have been valid, at least one byte.
std::size_t invalid_run(base::ByteView b, std::size_t at) {
  const std::uint8_t c = b[at];
  const std::size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  if (n == 0) return 1;
  const std::uint8_t lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  const std::uint8_t hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  std::size_t k = 1;
  if (at + 1 < b.size() && b[at + 1] >= lo && b[at + 1] <= hi) {
    k = 2;
    while (k < n && at + k < b.size() && (b[at + k] & 0xC0) == 0x80) ++k;
  }
  return k;
}

}  // namespace

std::optional<std::vector<std::string>> reader_lines(base::ByteView bytes) {
  if (bytes.size() > kReaderLimit) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t c = bytes[i];
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      ++i;
      continue;
    }
    if (c == '\t') {
      line += "    ";
      ++i;
      continue;
    }
    const std::size_t n = valid_sequence(bytes, i);
    if (n == 0) {
      line += "\xEF\xBF\xBD";
      i += invalid_run(bytes, i);
      continue;
    }
    line.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    i += n;
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qorvat::attachments
