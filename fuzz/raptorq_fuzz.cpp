// The fountain-code decoder fed symbols from the input. Whatever arrives, a
// symbol of the wrong size or id is refused, and a block is handed back at
// most once; when the symbols are those of an encoder, the block handed back
// is the encoded one, and it is handed back once every source symbol came.
//
// Input: mode byte (bit 0: symbols made by an encoder), K - 1 (6 bits), T - 1
// (5 bits), then records. Encoder mode: a block seed byte, then u24 ids, one
// symbol each. Raw mode: u32 id, a length byte, that many symbol bytes.

#include <set>

#include "harness.hpp"
#include "qorvat/wave/raptorq/block.hpp"

namespace {

using qorvat::wave::raptorq::BlockDecoder;
using qorvat::wave::raptorq::BlockEncoder;
using qorvat::wave::raptorq::kMaxEsi;
using qorvat::wave::raptorq::SymbolError;

base::Bytes seeded_block(std::uint8_t seed, std::size_t n) {
  base::Bytes out(n);
  std::uint32_t x = 0x9E3779B9u ^ seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

void from_encoder(fuzz::Input& in, std::uint32_t k, std::size_t t) {
  const base::Bytes block = seeded_block(in.byte(), std::size_t{k} * t);
  auto encoder = BlockEncoder::make(block, t);
  fuzz::check(encoder.has_value(), "an encoder of a whole block");
  auto decoder = BlockDecoder::make(k, t);
  std::set<std::uint32_t> sources;
  int handed_back = 0;
  // At most 4K symbols: enough for every loss pattern worth trying.
  for (std::uint32_t n = 0; n < 4 * k && !in.empty(); ++n) {
    const std::uint32_t esi = (std::uint32_t{in.byte()} << 16 | in.u16()) & kMaxEsi;
    auto out = decoder->add(esi, encoder->symbol(esi));
    fuzz::check(out.has_value(), "an encoder's symbol is taken");
    if (esi < k) sources.insert(esi);
    if (*out) {
      ++handed_back;
      fuzz::check(**out == block, "the restored block is the encoded one");
    }
    if (sources.size() == k) fuzz::check(decoder->restored(), "every source symbol restores the block");
  }
  fuzz::check(handed_back <= 1, "a block is handed back once");
}

void raw(fuzz::Input& in, std::uint32_t k, std::size_t t) {
  auto decoder = BlockDecoder::make(k, t);
  int handed_back = 0;
  for (std::uint32_t n = 0; n < 4 * k && !in.empty(); ++n) {
    const std::uint32_t esi = in.u32();
    const base::ByteView symbol = in.take(in.byte());
    auto out = decoder->add(esi, symbol);
    if (symbol.size() != t) {
      fuzz::check(!out && out.error() == SymbolError::wrong_size, "a symbol of the wrong size is refused");
    } else if (esi > kMaxEsi) {
      fuzz::check(!out && out.error() == SymbolError::bad_esi, "an id past 24 bits is refused");
    } else {
      fuzz::check(out.has_value(), "a symbol of the right shape is taken");
      if (*out) {
        ++handed_back;
        fuzz::check((*out)->size() == std::size_t{k} * t, "the block is K symbols");
      }
    }
  }
  fuzz::check(handed_back <= 1, "a block is handed back once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const std::uint32_t k = 1 + (in.byte() & 63);
  const std::size_t t = 1 + (in.byte() & 31);
  if (mode & 1) {
    from_encoder(in, k, t);
  } else {
    raw(in, k, t);
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto ids = [](std::uint8_t k_minus_1, std::uint8_t t_minus_1, std::initializer_list<std::uint32_t> esis) {
    base::Bytes b{1, k_minus_1, t_minus_1, 7};
    for (const std::uint32_t e : esis) {
      b.push_back(static_cast<std::uint8_t>(e >> 16));
      b.push_back(static_cast<std::uint8_t>(e >> 8));
      b.push_back(static_cast<std::uint8_t>(e));
    }
    return b;
  };
  base::Bytes raw_input{0, 0, 7};
  for (const std::uint32_t e : {1u, 1u, 0x01000000u, 2u}) {
    for (int s = 24; s >= 0; s -= 8) raw_input.push_back(static_cast<std::uint8_t>(e >> s));
    raw_input.push_back(e == 2 ? 7 : 8);
    raw_input.insert(raw_input.end(), e == 2 ? 7 : 8, 0x5A);
  }
  return {
      {"window-source", ids(0, 7, {0})},
      {"window-repair", ids(0, 7, {1, 0})},
      {"ten-lost-two", ids(9, 15, {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12})},
      {"ten-repairs-only", ids(9, 3, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})},
      {"far-ids", ids(4, 1, {0xFFFFFF, 0x800000, 3, 2, 1, 0x10000})},
      {"raw", raw_input},
  };
}

}  // namespace fuzz
