// The session file read back: whatever its bytes, the reader gives the secret
// exactly when the file holds 96 bytes, and then those bytes; a secret written
// through the writer reads back the same.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "harness.hpp"
#include "pemv/session.hpp"

namespace {

// Points the runtime folder at the scratch folder, once.
void use_scratch_runtime() {
  static const bool done = [] {
    const auto dir = fuzz::scratch_dir() / "runtime";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

bool holds(const pemv::SessionSecret& secret, base::ByteView bytes) {
  for (std::size_t i = 0; i < secret.parts.size(); ++i) {
    if (!std::equal(secret.parts[i].span().begin(), secret.parts[i].span().end(), bytes.begin() + 32 * i)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  use_scratch_runtime();
  fuzz::Input in(data, size);
  const bool through_writer = in.byte() & 1;
  const base::ByteView bytes = in.rest();
  if (through_writer) {
    pemv::SessionSecret secret;
    for (std::size_t i = 0; i < secret.parts.size(); ++i) {
      auto part = secret.parts[i].span();
      for (std::size_t k = 0; k < part.size(); ++k) part[k] = 32 * i + k < bytes.size() ? bytes[32 * i + k] : 0;
    }
    fuzz::check(pemv::seal_session(secret).has_value(), "the session is written");
    auto read = pemv::open_session();
    fuzz::check(read.has_value() && *read == secret, "a written session reads back");
    return 0;
  }
  // The file as it may be found: any length, any bytes.
  pemv::forget_session();
  pemv::SessionSecret blank;
  fuzz::check(pemv::seal_session(blank).has_value(), "the session folder is made");
  {
    std::ofstream out(pemv::session_runtime_dir(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto read = pemv::open_session();
  fuzz::check(read.has_value() == (bytes.size() == pemv::kSessionFileSize), "a session reads only at its size");
  if (read) fuzz::check(holds(*read, bytes), "a session reads as its bytes");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  base::Bytes whole(pemv::kSessionFileSize);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(i * 7);
  auto with_mode = [&](std::uint8_t mode, base::ByteView rest) {
    base::Bytes b{mode};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  return {
      {"file-whole", with_mode(0, whole)},
      {"file-short", with_mode(0, base::ByteView(whole).first(95))},
      {"written", with_mode(1, whole)},
  };
}

}  // namespace fuzz
