#pragma once
// Value readers shared with the field and header readers' fast paths, so those
// paths give the same values, positions and errors as QxdType::parse.

#include <string_view>

#include "qxd/reader.hpp"

namespace qxd {

// The length and bytes of an `a` (or, for `identifier`, a `d`) value, after its
// marker; the text is a view into `data`.
QxdResult<std::string_view> read_ascii_text(base::ByteView data, std::size_t& pos, bool identifier);

}  // namespace qxd
