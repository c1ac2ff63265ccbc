#include "primitives/blake3.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"
#include "blake3_library.h"
#include "primitives/detail/blake3_kernels.hpp"


namespace primitives {
namespace {

// Runs `body` once under every one-chain kernel this CPU has, then goes back to
// the one chosen at start.
template <class F>
void for_each_scalar_kernel(F body) {
  using detail::Blake3ScalarKernel;
  const std::pair<Blake3ScalarKernel, const char*> kernels[] = {{Blake3ScalarKernel::best, "best"},
                                                                {Blake3ScalarKernel::portable, "portable"}};
  for (const auto& [kernel, name] : kernels) {
    if (!detail::select_blake3_scalar_kernel(kernel)) continue;
    SCOPED_TRACE(name);
    body();
  }
  ASSERT_TRUE(detail::select_blake3_scalar_kernel(Blake3ScalarKernel::best));
}

// Every case: the input (bytes 0..250 repeating) through all three modes, the full
// 131-byte extended output, the 32-byte default, an output read from an offset, and the
// same input fed in two pieces; the one-shot forms under every one-chain kernel.
TEST(Blake3, OfficialVectors) {
  QORVAT_REQUIRE_VECTORS("blake3/test_vectors.json");
  const auto doc = base::testing::read_vector_json("blake3/test_vectors.json");
  const std::string key_text = doc["key"];
  ASSERT_EQ(key_text.size(), 32u);
  const auto key = std::span<const std::uint8_t, 32>(base::as_bytes(key_text).data(), 32);
  const std::string context = doc["context_string"];

  ASSERT_FALSE(doc["cases"].empty());
  for (const auto& c : doc["cases"]) {
    const std::size_t len = c["input_len"];
    base::Bytes input(len);
    for (std::size_t i = 0; i < len; ++i) input[i] = static_cast<std::uint8_t>(i % 251);

    struct Mode {
      const char* field;
      Blake3 hasher;
    };
    Mode modes[] = {{"hash", Blake3()}, {"keyed_hash", Blake3::keyed(key)},
                    {"derive_key", Blake3::derive_key(context)}};
    for (auto& m : modes) {
      const std::string want = c[m.field];
      SCOPED_TRACE(testing::Message() << m.field << " len " << len);
      Blake3 whole = m.hasher;
      whole.update(input);
      base::Bytes ext(want.size() / 2);
      whole.finalize(ext);
      EXPECT_EQ(base::to_hex(ext), want);
      EXPECT_EQ(base::to_hex(whole.finalize()), want.substr(0, 64));

      base::Bytes tail(ext.size() - 67);
      whole.finalize(tail, 67);
      EXPECT_EQ(base::to_hex(tail), want.substr(2 * 67));

      Blake3 split = m.hasher;
      split.update(base::ByteView(input).first(len / 3)).update(base::ByteView(input).subspan(len / 3));
      EXPECT_EQ(base::to_hex(split.finalize()), want.substr(0, 64));
    }
    for_each_scalar_kernel([&] {
      SCOPED_TRACE(testing::Message() << "one-shot len " << len);
      EXPECT_EQ(base::to_hex(blake3(input)), c["hash"].get<std::string>().substr(0, 64));
      if (len <= 64) {
        EXPECT_EQ(base::to_hex(blake3_one_block(input)), c["hash"].get<std::string>().substr(0, 64));
      }
      EXPECT_EQ(base::to_hex(blake3_keyed(key, input)), c["keyed_hash"].get<std::string>().substr(0, 64));
      EXPECT_EQ(base::to_hex(blake3_derive_key(context, input).span()),
                c["derive_key"].get<std::string>().substr(0, 64));
    });
  }
}

// Every length the single-block form takes, against the incremental hasher.
TEST(Blake3, OneBlockMatchesTheHasher) {
  base::Bytes input(64);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(0xA5 ^ (7 * i));
  for (std::size_t len = 0; len <= 64; ++len) {
    const auto part = base::ByteView(input).first(len);
    EXPECT_EQ(blake3_one_block(part), Blake3().update(part).finalize()) << len;
  }
  // The 32-byte word form gives the digest's bytes as little-endian words.
  for_each_scalar_kernel([&] {
    for (std::size_t at : {0, 1, 7, 32}) {
      const auto words = blake3_32_words(input.data() + at);
      Blake3Digest bytes;
      for (int i = 0; i < 8; ++i) base::store_u32_le(bytes.data() + 4 * i, words[i]);
      EXPECT_EQ(bytes, Blake3().update(base::ByteView(input).subspan(at, 32)).finalize()) << at;
    }
  });
}

// Inputs of up to one chunk take a short path of their own, longer ones the
// library's: every length up to two chunks, the lengths around each chunk and block
// edge up to past sixteen chunks, and a spread between, must hash as the hasher
// does, under every one-chain kernel and from an unaligned start too.
TEST(Blake3, ShortInputsMatchTheHasher) {
  base::Bytes input(17 * 1024 + 100);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(0x3C ^ (13 * i) ^ (i >> 8));
  std::vector<std::size_t> lengths;
  for (std::size_t len = 0; len <= 2 * 1024 + 70; ++len) lengths.push_back(len);
  for (std::size_t chunk = 2; chunk <= 17; ++chunk) {
    for (std::size_t edge : {chunk * 1024 - 64, chunk * 1024}) {
      for (std::size_t d = 0; d < 3; ++d) lengths.insert(lengths.end(), {edge - d, edge + d});
    }
  }
  for (std::size_t len = 2048; len + 3 <= input.size(); len += 97) lengths.push_back(len);
  for_each_scalar_kernel([&] {
    for (std::size_t at : {0, 3}) {
      for (std::size_t len : lengths) {
        const auto part = base::ByteView(input).subspan(at, len);
        ASSERT_EQ(blake3(part), Blake3().update(part).finalize()) << len << " from " << at;
      }
    }
  });
}

// The one-chain kernels against the portable compression on the same inputs: every
// block length, flags and counters around the 32-bit split, random chaining values
// and messages; runs of whole blocks against portable compressions one by one, from
// an unaligned start too; and half blocks against their zero-padded whole blocks.
TEST(Blake3, ScalarKernelsMatchThePortableCompression) {
  using detail::Blake3ScalarKernel;
  std::mt19937_64 rng(0xB1AE3);
  auto random_words = [&](std::uint32_t* w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<std::uint32_t>(rng());
  };
  const std::uint64_t counters[] = {0, 1, 0xFFFFFFFF, 0x100000000, 0x123456789ABCDEF0, ~std::uint64_t{0}};
  const std::uint8_t flags[] = {0, 1, 2, 3, 4, 8, 11, 16, 33, 64, 0xFF};
  struct Case {
    std::uint32_t cv[8];
    std::uint8_t block[64];
    std::uint8_t len, flags;
    std::uint64_t counter;
    std::uint32_t want[8];
  };
  std::vector<Case> cases;
  for (std::size_t len = 0; len <= 64; ++len) {
    for (std::size_t k = 0; k < std::size(counters) * std::size(flags); k += 5) {
      Case c{};
      random_words(c.cv, 8);
      for (std::size_t i = 0; i < len; ++i) c.block[i] = static_cast<std::uint8_t>(rng());
      c.len = static_cast<std::uint8_t>(len);
      c.counter = counters[k % std::size(counters)];
      c.flags = flags[(k + len) % std::size(flags)];
      cases.push_back(c);
    }
  }
  struct Run {
    std::uint32_t cv[8];
    std::size_t n, at;
    std::uint8_t flags;
    std::uint64_t counter;
    std::uint32_t want[8];
  };
  std::vector<std::uint8_t> data(16 * 64 + 1);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  struct Half {
    std::uint32_t cv[8];
    std::uint8_t words[33];
    std::uint8_t flags;
    std::uint32_t want[8];
  };
  std::vector<Half> halves;
  for (std::uint8_t f : flags) {
    Half h{};
    random_words(h.cv, 8);
    for (auto& b : h.words) b = static_cast<std::uint8_t>(rng());
    h.flags = f;
    halves.push_back(h);
  }
  std::vector<Run> runs;
  for (std::size_t n : {1, 2, 3, 15, 16}) {
    for (std::uint8_t f : {0, 1, 17, 33, 65}) {
      Run r{};
      random_words(r.cv, 8);
      r.n = n;
      r.at = n % 2;
      r.flags = f;
      r.counter = counters[(n + f) % std::size(counters)];
      runs.push_back(r);
    }
  }
  for (Case& c : cases) {
    std::copy(std::begin(c.cv), std::end(c.cv), c.want);
    blake3_compress_in_place_portable(c.want, c.block, c.len, c.counter, c.flags);
  }
  for (Run& r : runs) {
    std::copy(std::begin(r.cv), std::end(r.cv), r.want);
    for (std::size_t i = 0; i < r.n; ++i) {
      blake3_compress_in_place_portable(r.want, data.data() + r.at + 64 * i, 64, r.counter,
                                        static_cast<std::uint8_t>(i == 0 ? r.flags : r.flags & ~1));
    }
  }
  for (Half& h : halves) {
    std::uint8_t block[64] = {};
    std::copy(h.words + 1, h.words + 33, block);
    std::copy(std::begin(h.cv), std::end(h.cv), h.want);
    blake3_compress_in_place_portable(h.want, block, 32, 0, h.flags);
  }
  for_each_scalar_kernel([&] {
    for (const Case& c : cases) {
      std::uint32_t cv[8];
      std::copy(std::begin(c.cv), std::end(c.cv), cv);
      detail::blake3_compress(cv, c.block, c.len, c.counter, c.flags);
      ASSERT_TRUE(std::equal(std::begin(cv), std::end(cv), c.want))
          << "len " << int{c.len} << " counter " << c.counter << " flags " << int{c.flags};
    }
    for (const Run& r : runs) {
      std::uint32_t cv[8];
      std::copy(std::begin(r.cv), std::end(r.cv), cv);
      detail::blake3_compress_blocks(cv, data.data() + r.at, r.n, r.counter, r.flags);
      ASSERT_TRUE(std::equal(std::begin(cv), std::end(cv), r.want)) << r.n << " blocks, flags " << int{r.flags};
    }
    for (const Half& h : halves) {
      std::uint32_t cv[8];
      std::copy(std::begin(h.cv), std::end(h.cv), cv);
      detail::blake3_compress_half_block(cv, h.words + 1, h.flags);
      ASSERT_TRUE(std::equal(std::begin(cv), std::end(cv), h.want)) << "half block, flags " << int{h.flags};
    }
  });
}

// Keyed hashes and derived keys of up to one chunk (material and context) take a
// short path, as do keys under a context worked out once: every length around the
// block edges and the chunk edge, with contexts on both sides of the chunk length,
// must match the hasher.
TEST(Blake3, ShortKeyedAndDerivedMatchTheHasher) {
  base::Bytes input(1024 + 70);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(0x5A ^ (11 * i) ^ (i >> 7));
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(200 - 3 * i);
  std::vector<std::size_t> lengths;
  for (std::size_t len = 0; len <= 130; ++len) lengths.push_back(len);
  for (std::size_t len : {191, 192, 193, 959, 960, 961, 1023, 1024, 1025, 1094}) lengths.push_back(len);
  const std::string long_context(1030, 'c');
  const std::string contexts[] = {"", "qorvat.storage.entry.v0", std::string(64, 'x'), std::string(65, 'y'),
                                  long_context.substr(0, 1024), long_context};
  std::vector<Blake3DeriveContext> prepared;
  for (const std::string& context : contexts) prepared.emplace_back(context);
  for_each_scalar_kernel([&] {
    for (std::size_t len : lengths) {
      const auto part = base::ByteView(input).first(len);
      ASSERT_EQ(blake3_keyed(key, part), Blake3::keyed(key).update(part).finalize()) << len;
      for (std::size_t c = 0; c < std::size(contexts); ++c) {
        const std::string& context = contexts[c];
        std::array<std::uint8_t, 32> want{};
        Blake3::derive_key(context).update(part).finalize(want);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), blake3_derive_key(context, part).span().begin()))
            << len << " context " << context.size();
        ASSERT_TRUE(std::equal(want.begin(), want.end(), blake3_derive_key(prepared[c], part).span().begin()))
            << len << " prepared context " << context.size();
      }
    }
  });
}

// Several inputs at once: equal lengths of every chunk count (so every grouping of
// trees into lanes), counts around the lane groups, and mixed lengths, each against
// the one-input hash.
TEST(Blake3, ManyMatchesOneAtATime) {
  base::Bytes pool(40 * 16384);
  for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
  std::vector<std::size_t> lengths = {0, 1, 64, 1024, 4055, 16384 + 1};
  for (std::size_t chunks = 2; chunks <= 16; ++chunks) {
    for (std::size_t len : {chunks * 1024 - 1023, chunks * 1024 - 983, chunks * 1024 - 64, chunks * 1024}) {
      lengths.push_back(len);
    }
  }
  for (std::size_t len : lengths) {
    for (std::size_t count : {1, 2, 3, 4, 5, 9, 17, 33}) {
      std::vector<base::ByteView> inputs;
      // Inputs overlap at odd offsets so that no two are equal.
      for (std::size_t k = 0; k < count; ++k) inputs.push_back(base::ByteView(pool).subspan(k * 16381 + k, len));
      std::vector<Blake3Digest> out(count);
      blake3_many(inputs, out);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(out[k], Blake3().update(inputs[k]).finalize()) << len << " " << count << " " << k;
      }
    }
  }
  std::vector<base::ByteView> mixed = {base::ByteView(pool).first(4055), base::ByteView(pool).first(3000),
                                       base::ByteView(pool).subspan(7, 4055)};
  {
    std::vector<Blake3Digest> out(mixed.size());
    blake3_many(mixed, out);
    for (std::size_t k = 0; k < mixed.size(); ++k) EXPECT_EQ(out[k], Blake3().update(mixed[k]).finalize()) << k;
  }

  // Every length up to one chunk and a little past it in one call, shuffled so the
  // lanes of a group end at different blocks.
  std::vector<base::ByteView> shorts;
  for (std::size_t len = 0; len <= 1100; ++len) {
    const std::size_t at = (len * 7919) % 3001;
    shorts.push_back(base::ByteView(pool).subspan(at, (len * 389) % 1101));
  }
  std::vector<Blake3Digest> short_out(shorts.size());
  blake3_many(shorts, short_out);
  for (std::size_t k = 0; k < shorts.size(); ++k) {
    ASSERT_EQ(short_out[k], Blake3().update(shorts[k]).finalize()) << k << " " << shorts[k].size();
  }
}

TEST(Blake3, ContextIsPartOfTheKey) {
  const auto material = base::as_bytes("material");
  EXPECT_FALSE(blake3_derive_key("ctx-a", material) == blake3_derive_key("ctx-b", material));
  EXPECT_TRUE(blake3_derive_key("ctx-a", material) == blake3_derive_key("ctx-a", material));
}

}  // namespace
}  // namespace primitives
