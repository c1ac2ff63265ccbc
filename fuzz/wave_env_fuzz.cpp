// A stored waveform summary read from a sibling's bytes: whatever arrives, a
// summary it accepts has bins, a bin width and exactly four bytes a bin.

#include "harness.hpp"
#include "qorvat/wave/wave_env.hpp"
#include "qorvat/wave/wave_env_doc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto env = qorvat::wave::parse_wave_env(base::ByteView(data, size))) {
    fuzz::check(env->bins != 0 && env->spb != 0, "bins and a bin width");
    fuzz::check(env->env && env->env->size() == 4 * env->bins, "four bytes a bin");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto summary = [](std::size_t samples) {
    qorvat::wave::WaveEnvBuilder b(1);
    for (std::size_t i = 0; i < samples; ++i) b.add(0, i, static_cast<std::int16_t>((i * 7919) % 20000 - 10000));
    const auto f = qorvat::wave::wave_env_finish(b, 0);
    return *qorvat::wave::encode_wave_env(b.shift(), f->pk, f->bins, f->env);
  };
  return {{"eight-bins", summary(8)}, {"hundred-bins", summary(100)}};
}

}  // namespace fuzz
