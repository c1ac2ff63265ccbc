#pragma once
// What every harness (fuzz/NAME_fuzz.cpp) offers: LLVMFuzzerTestOneInput, the
// libFuzzer entry, and seeds(), inputs made by the project's own writers. The
// checks stop the process, so a broken property is a finding for the fuzzer and a
// failed test for the replay build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

struct Seed {
  std::string name;  // the corpus file name
  base::Bytes bytes;
};

// Defined by each harness.
std::vector<Seed> seeds();

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s%s%.*s\n", static_cast<int>(what.size()), what.data(),
               detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// A private folder of this process for harnesses that read files: made once under
// TMPDIR (the test sandbox's in replays), removed at exit.
const std::filesystem::path& scratch_dir();

// Takes structured values off the front of an input; past its end every value is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) << 16 | u16(); }
  // Up to `n` bytes.
  base::ByteView take(std::size_t n) {
    const std::size_t k = std::min(n, bytes_.size() - std::min(at_, bytes_.size()));
    const base::ByteView out = bytes_.subspan(std::min(at_, bytes_.size()), k);
    at_ += k;
    return out;
  }
  base::ByteView rest() { return take(bytes_.size()); }

 private:
  base::ByteView bytes_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
