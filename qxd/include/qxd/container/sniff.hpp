#pragma once
// Checking and reading the document header that starts at a byte offset of an
// open file (a container holds several documents one after another). The first
// 64 bytes are checked before the declared header length is trusted; the file
// is only read, by position.

#include <cstdint>
#include <expected>
#include <string>

#include "qxd/container/positioned_file.hpp"
#include "qxd/header.hpp"

namespace qxd {

// Holds the header's bytes, which the parsed header views: it moves but is not copied.
struct HeaderAt {
  HeaderAt() = default;
  HeaderAt(HeaderAt&&) = default;
  HeaderAt& operator=(HeaderAt&&) = default;
  HeaderAt(const HeaderAt&) = delete;
  HeaderAt& operator=(const HeaderAt&) = delete;

  base::Bytes bytes;  // the header's bytes, as read
  // `header_length` holds the length the header declares (its b value).
  QxdHeader header;
  // Absolute offset where parsing stopped: just after ">", or the end of the declared bytes.
  std::uint64_t header_end = 0;
};

struct SniffError {
  enum class Kind : std::uint8_t { read, format };
  Kind kind = Kind::format;
  std::string text;
  friend bool operator==(const SniffError&, const SniffError&) = default;
};

// Format failures: "header offset {} outside a {}-byte source", "not a QXD document
// (no RÅ< magic)", "version: {}", "expected the version (z) after the magic",
// "backward_compat: {}", "expected backward_compat (y)", "header length: {}",
// "expected the header length (b), found {}", "header length {} at {} is impossible
// for a {}-byte source", or the header parser's message. Read failures carry the
// read's text. A file whose size cannot be read counts as empty.
std::expected<HeaderAt, SniffError> sniff_qxd_header(const PositionedFile& file, std::uint64_t offset);

}  // namespace qxd
