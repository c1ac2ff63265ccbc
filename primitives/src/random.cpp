/*
 * Hands out random bytes by two routes: straight from libsodium, or from a source that a scoped
 * guard has installed on the calling thread, with libsodium as the fallback. Guards nest, each one
 * restoring the source it replaced. The PQClean hook takes the second route, so an installed
 * source feeds that library too.
 */
#include "primitives/random.hpp"

#include <sodium.h>

#include <cstdint>
#include <cstddef>

#include "base/fatal.hpp"
#include "sodium.hpp"

namespace primitives {
namespace {

thread_local RandomSource* installed_source = nullptr;

}  // namespace

void random_bytes(std::span<std::uint8_t> out) {
  detail::ensure_sodium();
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

void draw_random(std::span<std::uint8_t> out) {
  if (installed_source != nullptr) {
    installed_source->fill(out);
  } else {
    random_bytes(out);
  }
}

bool random_source_installed() noexcept { return installed_source != nullptr; }

// Keeps a pointer to the source, which must outlive the guard.
ScopedRandomSource::ScopedRandomSource(RandomSource& source) noexcept
    : previous_(installed_source), mine_(&source) {
  installed_source = &source;
}

ScopedRandomSource::~ScopedRandomSource() {
  base::ensure(installed_source == mine_,
               "primitives: random source guards must end in reverse order on their thread");
  installed_source = previous_;
}

}  // namespace primitives

// PQClean's one source of randomness (its own randombytes.c is not built).
extern "C" int PQCLEAN_randombytes(std::uint8_t* output, std::size_t n) {
  primitives::draw_random({output, n});
  return 0;
}
