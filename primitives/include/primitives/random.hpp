#pragma once
// Randomness: the operating system's source, and a per-thread override through which
// key generators can be run from a caller's deterministic stream.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/secret.hpp"

namespace primitives {

// Fills `out` from the operating system's random source. Never fails.
void random_bytes(std::span<std::uint8_t> out);

template <std::size_t N>
base::Secret<N> random_secret() {
  base::Secret<N> s;
  random_bytes(s.span());
  return s;
}

// A byte stream that can stand in for the random source.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Writes the next out.size() bytes of the stream.
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The randomness that algorithms with a deterministic mode draw (every PQClean
// algorithm through PQCLEAN_randombytes, and our own key generators): the calling
// thread's installed RandomSource when there is one, else the operating system.
void draw_random(std::span<std::uint8_t> out);

// True while a RandomSource is installed on the calling thread. Lets a generator
// that must split its draws to reproduce a known stream (many small calls) take
// the same bytes from the operating system in one call.
bool random_source_installed() noexcept;

// Installs `source` for draw_random() on the calling thread while alive. Guards nest;
// the previous source comes back when a guard dies. The source must outlive the guard,
// and guards must die in reverse order of creation on the thread that made them.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(RandomSource& source) noexcept;
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  RandomSource* previous_;
  RandomSource* mine_;
};

}  // namespace primitives
