#include <mutex>
#include <optional>
#include <unordered_map>

#include "primitives/ed25519.hpp"
#include "zemk/fanout.hpp"

namespace zemk {
namespace {

// Members' keys are spread evenly by construction; the first eight bytes name them well enough.
struct KeyHash {
  std::size_t operator()(const Key32& k) const noexcept {
    std::size_t h = 0;
    for (std::size_t i = 0; i < sizeof h; ++i) h = (h << 8) | k[i];
    return h;
  }
};

// Public keys only; bounded so a long-running process that meets many fleets
// does not grow it without end.
class ConversionCache {
 public:
  static constexpr std::size_t kMaxEntries = 8192;

  std::optional<Key32> find(const Key32& member) {
    std::lock_guard lock(mu_);
    auto it = map_.find(member);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  void remember(const Key32& member, const Key32& x) {
    std::lock_guard lock(mu_);
    if (map_.size() >= kMaxEntries) map_.clear();
    map_.emplace(member, x);
  }

 private:
  std::mutex mu_;
  std::unordered_map<Key32, Key32, KeyHash> map_;
};

ConversionCache& cache() {
  static ConversionCache c;
  return c;
}

}  // namespace

std::expected<Key32, std::string> member_x25519(const Key32& member) {
  if (auto known = cache().find(member)) return *known;
  auto x = primitives::ed25519_public_to_x25519(member);
  if (!x) return std::unexpected(x.error());
  cache().remember(member, *x);
  return *x;
}

}  // namespace zemk
