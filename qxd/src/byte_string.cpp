/*
 * Copies raw bytes into a one-dimensional tensor value, and reads them back as a pointer into that
 * value, null when the kind differs.
 */
#include "qxd/byte_string.hpp"

#include <variant>

#include "qxd/payloads.hpp"

namespace qxd {

QxdType byte_string_value(base::ByteView bytes) {
  return QxdType::tensor(Tensor({bytes.size()}, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

const std::vector<std::uint8_t>* byte_string_of(const QxdType& v) {
  if (v.kind() != Kind::t_u3) return nullptr;
  const Tensor* t = v.get_if<Tensor>();
  return t ? std::get_if<std::vector<std::uint8_t>>(&t->data()) : nullptr;
}

}  // namespace qxd
