/*
 * Reads and parses the header at a given offset of a file. A window of up to 64 bytes is checked
 * first, and only a plausible declared length leads to reading the full header. Errors keep failed
 * reads apart from content that is not a header.
 */
#include "qxd/container/sniff.hpp"

#include <algorithm>
#include <array>

#include "container/header_probe.hpp"

namespace qxd {

std::expected<HeaderAt, SniffError> sniff_qxd_header(const PositionedFile& file, std::uint64_t offset) {
  using R = std::expected<HeaderAt, SniffError>;
  auto format = [](std::string text) { return R(std::unexpect, SniffError{SniffError::Kind::format, std::move(text)}); };
  auto read = [](std::string text) { return R(std::unexpect, SniffError{SniffError::Kind::read, std::move(text)}); };

  // An unknown size counts as 0, so the offset check then refuses every offset with a format
  // error.
  std::uint64_t size = file.size().value_or(0);
  if (auto ok = detail::check_header_offset(offset, size); !ok) return format(std::move(ok.error()));

  std::array<std::uint8_t, detail::header_window> window{};
  auto window_len = static_cast<std::size_t>(std::min(detail::header_window, size - offset));
  std::span<std::uint8_t> in_window(window.data(), window_len);
  if (auto ok = fill_buffer_at(file, offset, in_window); !ok) return read(std::move(ok.error()));

  auto declared = detail::probe_header_window(in_window, offset, size);
  if (!declared) return format(std::move(declared.error()));

  auto bytes = read_span_at(file, offset, *declared);
  if (!bytes) return read(std::move(bytes.error()));
  HeaderAt at;
  at.bytes = std::move(*bytes);
  auto header = QxdHeader::parse(at.bytes);
  if (!header) return format(std::move(header.error()));
  at.header = std::move(*header);
  // Must come before the next assignment: header_end is built from the length the parser left,
  // which is then replaced by the declared one.
  at.header_end = offset + at.header.header_length;
  at.header.header_length = *declared;
  return at;
}

}  // namespace qxd
