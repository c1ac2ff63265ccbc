/*
 * Vets the opening bytes of a header: the offset first, then the magic and the three values after
 * it, ending with the declared length. The offset has to be known to lie within the source before
 * the window check runs, since that check subtracts it from size without testing for wraparound.
 * Failures come back as text for the caller to wrap.
 */
#include "container/header_probe.hpp"

#include <cstring>

#include "base/format.hpp"
#include "qxd/header.hpp"
#include "qxd/value.hpp"

namespace qxd::detail {

std::expected<void, std::string> check_header_offset(std::uint64_t offset, std::uint64_t size) {
  if (offset >= size) return std::unexpected(base::format("header offset {} outside a {}-byte source", offset, size));
  return {};
}

std::expected<std::uint64_t, std::string> probe_header_window(base::ByteView window, std::uint64_t offset,
                                                              std::uint64_t size) {
  using R = std::expected<std::uint64_t, std::string>;
  if (size - offset < 4 || window.size() < 4 || std::memcmp(window.data(), qxd_magic, 4) != 0) {
    return R(std::unexpect, "not a QXD document (no R\xC3\x85< magic)");
  }
  std::size_t pos = 4;
  // The three parses share pos, so their order is the layout of the header and each continues
  // where the last one stopped.
  auto version = QxdType::parse(window, pos);
  if (!version) return R(std::unexpect, "version: " + version.error().display());
  if (version->kind() != Kind::z) return R(std::unexpect, "expected the version (z) after the magic");
  auto compat = QxdType::parse(window, pos);
  if (!compat) return R(std::unexpect, "backward_compat: " + compat.error().display());
  if (compat->kind() != Kind::y) return R(std::unexpect, "expected backward_compat (y)");
  auto length = QxdType::parse(window, pos);
  if (!length) return R(std::unexpect, "header length: " + length.error().display());
  if (length->kind() != Kind::b) {
    return R(std::unexpect, "expected the header length (b), found " + length->debug_string());
  }
  std::uint64_t declared = length->get_if<Counted>()->value;
  // Compared with the bytes left, so no sum can wrap.
  if (declared < 8 || declared > size - offset) {
    return R(std::unexpect, base::format("header length {} at {} is impossible for a {}-byte source", declared, offset,
                                         size));
  }
  return declared;
}

}  // namespace qxd::detail
