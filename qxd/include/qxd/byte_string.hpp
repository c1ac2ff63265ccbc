#pragma once
// Byte strings as documents carry them: one-dimensional tensors of u3 elements.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/value.hpp"

namespace qxd {

QxdType byte_string_value(base::ByteView bytes);
// The data of any tensor of u3 elements (whatever its shape), else null.
const std::vector<std::uint8_t>* byte_string_of(const QxdType& v);

}  // namespace qxd
