#pragma once
// Steps the fleet encoders and folds share: values as the documents hold them, and key lists.

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk::detail {

inline qxd::QxdType bytes_value(qxd::Kind kind, base::ByteView b) {
  return qxd::QxdType::bytes(kind, base::Bytes(b.begin(), b.end()));
}

inline qxd::QxdType time_value(std::int64_t ticks) { return qxd::QxdType::e(qxd::OrvenTime::e6(ticks)); }

inline bool contains(std::span<const Key32> list, const Key32& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace zemk::detail
