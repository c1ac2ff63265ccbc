/*
 * Keeps restorations in one table for the whole process, guarded by a mutex, and hands them out by
 * shared pointer, so one already taken outlives its removal from the table.
 */
#include "raptorq/restorations.hpp"

#include <map>
#include <mutex>

namespace qorvat::wave::raptorq {
namespace {

// A handful of shapes recur; any other mix is forgotten when the table fills.
constexpr std::size_t kRememberedShapes = 64;

struct Remembered {
  std::mutex mutex;
  std::map<std::vector<std::uint32_t>, std::shared_ptr<const Restoration>> by_shape;  // {k, esis...}
};

Remembered& remembered() {
  static Remembered r;
  return r;
}

// Ids keep their arrival order, as the coefficients do: for k = 1, ids 5, 7 and ids 7, 5 are two
// entries.
std::vector<std::uint32_t> shape_of(std::uint32_t k, std::span<const std::uint32_t> esis) {
  std::vector<std::uint32_t> shape{k};
  shape.insert(shape.end(), esis.begin(), esis.end());
  return shape;
}

}  // namespace

std::shared_ptr<const Restoration> remembered_restoration(std::uint32_t k, std::span<const std::uint32_t> esis) {
  Remembered& r = remembered();
  const std::scoped_lock lock(r.mutex);
  const auto it = r.by_shape.find(shape_of(k, esis));
  return it == r.by_shape.end() ? nullptr : it->second;
}

void remember_restoration(std::uint32_t k, std::span<const std::uint32_t> esis,
                          std::shared_ptr<const Restoration> restoration) {
  Remembered& r = remembered();
  const std::scoped_lock lock(r.mutex);
  // The size is checked before the key, so storing a known shape in a full table empties it too.
  if (r.by_shape.size() >= kRememberedShapes) r.by_shape.clear();
  r.by_shape.insert_or_assign(shape_of(k, esis), std::move(restoration));
}

}  // namespace qorvat::wave::raptorq
