#pragma once
// Readers of the array kinds (entered after their first letter).

#include "qxd/reader.hpp"
#include "qxd/value.hpp"

namespace qxd {

QxdResult<QxdType> read_tensor_value(base::ByteView data, std::size_t& pos);    // after "t"
QxdResult<QxdType> read_strided_tensor(base::ByteView data, std::size_t& pos);  // after "q"
QxdResult<QxdType> read_bitpacked_tensor(base::ByteView data, std::size_t& pos);  // after "p"

}  // namespace qxd
