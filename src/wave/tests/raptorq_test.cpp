/*
 * Checks the block layer of RaptorQ: its constant tables, its encoder and its decoder. Tables and
 * repair symbols are compared with vector files, while the other tests encode random blocks, drop
 * or repeat symbols and expect the decoder to return the input bytes. In a block of K symbols the
 * ids below K are source symbols and those from K up are repairs. BlockDecoder::add reports a
 * refused symbol as an error, an accepted one that does not complete the block as an empty
 * optional, and the restored block once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>

#include "base/testing/vectors.hpp"
#include "qorvat/wave/raptorq/block.hpp"
#include "qorvat/wave/raptorq/tables.hpp"

namespace qorvat::wave::raptorq {
namespace {

constexpr const char* kVTables = "raptorq/rfc6330_V_tables.json";
constexpr const char* kSystematic = "raptorq/rfc6330_table2_systematic_indices.tsv";
constexpr const char* kEncoding = "raptorq/rfc6330_encoding_vectors.json";

// The vector file's data: each byte the low 8 bits of a xorshift32 state.
base::Bytes xorshift_bytes(std::uint32_t seed, std::size_t n) {
  base::Bytes out(n);
  // The state is stepped before each byte is taken, and the shifts must stay 13, 17, 5 in this
  // order, or the data no longer fits the repair symbols in the vector file. A seed of 0 would
  // give only zero bytes.
  std::uint32_t x = seed;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

// Draws from the caller's generator and advances it, so successive blocks in a test differ, and an
// added draw changes all the blocks after it.
base::Bytes random_block(std::mt19937& rng, std::size_t n) {
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST(RaptorqTables, RandomTablesEqualTheVectorFile) {
  QORVAT_REQUIRE_VECTORS(kVTables);
  const nlohmann::json tables = base::testing::read_vector_json(kVTables);
  for (std::size_t which = 0; which < 4; ++which) {
    SCOPED_TRACE(which);
    const auto& expected = tables.at("V" + std::to_string(which));
    ASSERT_EQ(expected.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(random_table(which)[i], expected[i].get<std::uint32_t>()) << i;
  }
}

TEST(RaptorqTables, SystematicIndicesEqualTheVectorFile) {
  QORVAT_REQUIRE_VECTORS(kSystematic);
  std::istringstream text(base::testing::read_vector_file(kSystematic));
  std::vector<SystematicIndex> expected;
  for (std::string line; std::getline(text, line);) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;  // comments and the header
    std::istringstream fields(line);
    SystematicIndex row;
    // The columns are read by position. A row with fewer than five numbers puts the stream in a
    // failed state, and the assertion below stops the test before a half-filled row is stored.
    fields >> row.k_prime >> row.j >> row.s >> row.h >> row.w;
    ASSERT_TRUE(fields) << line;
    expected.push_back(row);
  }
  const auto ours = systematic_indices();
  ASSERT_EQ(ours.size(), expected.size());
  for (std::size_t n = 0; n < ours.size(); ++n) {
    SCOPED_TRACE(expected[n].k_prime);
    EXPECT_EQ(ours[n].k_prime, expected[n].k_prime);
    EXPECT_EQ(ours[n].j, expected[n].j);
    EXPECT_EQ(ours[n].s, expected[n].s);
    EXPECT_EQ(ours[n].h, expected[n].h);
    EXPECT_EQ(ours[n].w, expected[n].w);
  }
  // The lookup rounds K up to the next size in the table: 1 gives 10 and 52 gives 55. The largest
  // size, 56403, maps to itself, and one more has no entry.
  EXPECT_EQ(systematic_index_for(1)->k_prime, 10u);
  EXPECT_EQ(systematic_index_for(52)->k_prime, 55u);
  EXPECT_EQ(systematic_index_for(56403)->k_prime, 56403u);
  EXPECT_EQ(systematic_index_for(56404), nullptr);
}

// Every repair symbol of the independent implementation, byte for byte; then
// each block restored from its surviving source symbols plus those repairs.
TEST(RaptorqVectors, RepairSymbolsMatchAndRestoreTheBlock) {
  QORVAT_REQUIRE_VECTORS(kEncoding);
  const nlohmann::json entries = base::testing::read_vector_json(kEncoding);
  ASSERT_FALSE(entries.empty());
  for (const auto& entry : entries) {
    const auto k = entry.at("K").get<std::uint32_t>();
    const auto t = entry.at("T").get<std::size_t>();
    SCOPED_TRACE("K=" + std::to_string(k) + " T=" + std::to_string(t));
    const base::Bytes data = xorshift_bytes(entry.at("xorshift32_seed").get<std::uint32_t>(), std::size_t{k} * t);
    ASSERT_EQ(entry.at("source_len").get<std::size_t>(), data.size());
    auto encoder = BlockEncoder::make(data, t);
    ASSERT_TRUE(encoder);

    std::vector<std::pair<std::uint32_t, base::Bytes>> repairs;
    for (const auto& r : entry.at("repair")) {
      const auto esi = r.at("esi").get<std::uint32_t>();
      repairs.emplace_back(esi, base::testing::hex(r.at("symbol").get<std::string>()));
      EXPECT_EQ(encoder->symbol(esi), repairs.back().second) << "ESI " << esi;
    }

    // Drop source symbols spread over the block, as many as there are repairs.
    const std::size_t dropped = std::min<std::size_t>(repairs.size(), k);
    std::vector<bool> lost(k, false);
    // As dropped is at most k, the indices are distinct: with k = 10 and 4 dropped, symbols 0, 2,
    // 5 and 7 are lost.
    for (std::size_t n = 0; n < dropped; ++n) lost[n * k / dropped] = true;
    auto decoder = BlockDecoder::make(k, t);
    ASSERT_TRUE(decoder);
    std::optional<base::Bytes> restored;
    for (std::uint32_t esi = 0; esi < k; ++esi) {
      if (lost[esi]) continue;
      auto out = decoder->add(esi, base::ByteView(data).subspan(std::size_t{esi} * t, t));
      ASSERT_TRUE(out);
      // Holds only while something was dropped. An entry without repairs would drop nothing, and
      // its last source symbol could then complete the block here.
      ASSERT_FALSE(*out) << "restored before the repairs";
    }
    for (const auto& [esi, symbol] : repairs) {
      auto out = decoder->add(esi, symbol);
      ASSERT_TRUE(out);
      // The loop goes on feeding repairs after the block is restored, which shows that a late one
      // does not return it again.
      if (*out) {
        ASSERT_FALSE(restored) << "restored twice";
        restored = std::move(*out);
      }
    }
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, data);
  }
}

TEST(RaptorqBlock, SourceSymbolsAreTheInput) {
  std::mt19937 rng(11);
  for (const std::uint32_t k : {1u, 7u, 52u}) {
    const base::Bytes data = random_block(rng, std::size_t{k} * 24);
    auto encoder = BlockEncoder::make(data, 24);
    ASSERT_TRUE(encoder);
    for (std::uint32_t esi = 0; esi < k; ++esi) {
      // The code is systematic: a receiver that loses nothing can join the first k symbols and has
      // the block without any solving.
      EXPECT_EQ(encoder->symbol(esi), base::Bytes(data.begin() + esi * 24, data.begin() + esi * 24 + 24));
    }
  }
}

// A small block's first repairs are combined from its source symbols, later
// ones summed from its solved intermediate symbols: both give the same bytes.
TEST(RaptorqBlock, RepairsAgreeWhicheverWayTheyAreMade) {
  std::mt19937 rng(7);
  const std::uint32_t k = 52;
  const base::Bytes data = random_block(rng, k * 40);
  auto warmed = BlockEncoder::make(data, 40);
  ASSERT_TRUE(warmed);
  // These discarded calls take the encoder past its first repairs, so the comparisons below set
  // its later way of making a symbol against the first repair of a fresh encoder. What symbol
  // returns for an id must not depend on the calls made before.
  for (std::uint32_t esi = k; esi < k + 200; ++esi) (void)warmed->symbol(esi);
  for (const std::uint32_t esi : {k, k + 1, k + 77, k + 199, kMaxEsi}) {
    auto fresh = BlockEncoder::make(data, 40);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->symbol(esi), warmed->symbol(esi)) << esi;
  }
}

// With K = 1, id 0 is the source symbol and id 1 the first repair, and either one alone must be
// enough.
TEST(RaptorqBlock, OneSourceSymbolRestoresFromEitherFirstId) {
  std::mt19937 rng(3);
  const base::Bytes window = random_block(rng, 168);
  auto encoder = BlockEncoder::make(window, 168);
  ASSERT_TRUE(encoder);
  for (const std::uint32_t esi : {0u, 1u}) {
    SCOPED_TRACE(esi);
    auto decoder = BlockDecoder::make(1, 168);
    ASSERT_TRUE(decoder);
    auto out = decoder->add(esi, encoder->symbol(esi));
    ASSERT_TRUE(out);
    ASSERT_TRUE(*out);
    EXPECT_EQ(**out, window);
  }
}

// Restorations from a few symbols are remembered by their ids in arrival
// order; other blocks with the same ids, in any order, still restore.
TEST(RaptorqBlock, FewSymbolRestorationsRepeat) {
  std::mt19937 rng(9);
  // With K = 3 the ids 0 to 2 are sources and 3 is the first repair, so source 1 is missing in
  // each order. {2, 3, 0} comes twice in a round and the second round repeats all four, each time
  // with new data, so a remembered restoration must not carry over bytes from an earlier block.
  const std::vector<std::vector<std::uint32_t>> orders = {{2, 3, 0}, {0, 3, 2}, {2, 3, 0}, {3, 2, 0}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& order : orders) {
      const base::Bytes data = random_block(rng, 3 * 8);
      auto encoder = BlockEncoder::make(data, 8);
      ASSERT_TRUE(encoder);
      auto decoder = BlockDecoder::make(3, 8);
      ASSERT_TRUE(decoder);
      std::optional<base::Bytes> restored;
      // Each add overwrites the result of the one before, so the test passes only if the third
      // symbol is the one that completes the block.
      for (const std::uint32_t esi : order) restored = *decoder->add(esi, encoder->symbol(esi));
      ASSERT_TRUE(restored);
      EXPECT_EQ(*restored, data);
    }
  }
}

TEST(RaptorqBlock, ARepairFedTwiceChangesNothing) {
  std::mt19937 rng(5);
  const std::uint32_t k = 10;
  const base::Bytes data = random_block(rng, k * 16);
  auto encoder = BlockEncoder::make(data, 16);
  ASSERT_TRUE(encoder);
  auto decoder = BlockDecoder::make(k, 16);
  ASSERT_TRUE(decoder);
  // Sources 0 to 7 and repair 10: one symbol short of K.
  for (std::uint32_t esi = 0; esi < 8; ++esi) ASSERT_FALSE(*decoder->add(esi, encoder->symbol(esi)));
  ASSERT_FALSE(*decoder->add(10, encoder->symbol(10)));
  // The same repair again, even with other bytes, is not a tenth symbol.
  EXPECT_FALSE(*decoder->add(10, encoder->symbol(10)));
  // Id 10 with the bytes of repair 11: a duplicate is recognised by its id, not by its content.
  EXPECT_FALSE(*decoder->add(10, encoder->symbol(11)));
  // Eleven adds, but nine different ids: sources 0 to 7 and repair 10.
  EXPECT_EQ(decoder->symbols_taken(), 9u);
  std::optional<base::Bytes> restored;
  // Repair 11 is the tenth distinct symbol and can complete the block. 12 and 13 are in reserve,
  // since K symbols do not determine a block in every case.
  for (std::uint32_t esi = 11; esi < 14 && !restored; ++esi) restored = *decoder->add(esi, encoder->symbol(esi));
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, data);
  EXPECT_FALSE(*decoder->add(12, encoder->symbol(12))) << "a restored block is returned once";
}

TEST(RaptorqBlock, RefusesBadShapes) {
  EXPECT_EQ(BlockEncoder::make(base::Bytes{}, 8).error(), BlockError::no_symbols);
  EXPECT_EQ(BlockEncoder::make(base::Bytes(10), 8).error(), BlockError::bad_symbol_size);
  EXPECT_EQ(BlockEncoder::make(base::Bytes(8), 0).error(), BlockError::bad_symbol_size);
  // A symbol size of 1 makes each byte a symbol, so this is one symbol too many with the smallest
  // possible buffer.
  EXPECT_EQ(BlockEncoder::make(base::Bytes(kMaxSourceSymbols + 1), 1).error(), BlockError::too_many_symbols);
  EXPECT_EQ(BlockDecoder::make(0, 8).error(), BlockError::no_symbols);
  EXPECT_EQ(BlockDecoder::make(kMaxSourceSymbols + 1, 8).error(), BlockError::too_many_symbols);
  EXPECT_EQ(BlockDecoder::make(4, 0).error(), BlockError::bad_symbol_size);
  auto decoder = BlockDecoder::make(4, 8);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->add(0, base::Bytes(7)).error(), SymbolError::wrong_size);
  EXPECT_EQ(decoder->add(kMaxEsi + 1, base::Bytes(8)).error(), SymbolError::bad_esi);
  // The two refused symbols above must not count towards the block.
  EXPECT_EQ(decoder->symbols_taken(), 0u);
}

// The block sizes' plans and the remembered restorations are shared by every
// thread: threads that make them at once all code as one thread alone does.
TEST(RaptorqBlock, ThreadsShareThePlans) {
  // Carries a worker's results back as plain values, so that the comparisons run on the main
  // thread after the joins.
  struct Outcome {
    std::vector<base::Bytes> repairs;
    bool restored = false;
  };
  const std::uint32_t sizes[] = {1, 3, 52, 300};
  auto work = [&](std::uint32_t k) {
    // Seeding with k gives every thread the same data for a size, which makes their repairs
    // comparable.
    std::mt19937 rng(k);
    const base::Bytes data = random_block(rng, std::size_t{k} * 8);
    auto encoder = BlockEncoder::make(data, 8);
    Outcome out;
    for (std::uint32_t esi = k; esi < k + 3; ++esi) out.repairs.push_back(encoder->symbol(esi));
    auto decoder = BlockDecoder::make(k, 8);
    std::optional<base::Bytes> block;
    // Source 0 is never fed, so at least one repair is needed. Up to k + 2 symbols are offered:
    // for k = 3 the ids 1 to 5.
    for (std::uint32_t esi = 1; esi < k + 3 && !block; ++esi) block = *decoder->add(esi, encoder->symbol(esi));
    out.restored = block && *block == data;
    return out;
  };
  std::vector<std::vector<Outcome>> outcomes(4);
  std::vector<std::thread> threads;
  for (std::size_t n = 0; n < outcomes.size(); ++n) {
    // n is captured by value because the loop goes on changing it. Each thread appends only to its
    // own entry, and the outer vector has its full size before the first thread starts, so no lock
    // is needed.
    threads.emplace_back([&, n] {
      for (const std::uint32_t k : sizes) outcomes[n].push_back(work(k));
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(sizes[i]);
    // Runs after the joins on purpose of order: done first, it would already have made the shared
    // plans for this size, and the threads would no longer make them at once.
    const Outcome alone = work(sizes[i]);
    EXPECT_TRUE(alone.restored);
    for (const auto& per_thread : outcomes) {
      EXPECT_EQ(per_thread[i].repairs, alone.repairs);
      EXPECT_TRUE(per_thread[i].restored);
    }
  }
}

// Random loss: for each K, every pattern keeps K + overhead symbols drawn at
// random from the sources and the first 2K repairs, and restores the block.
TEST(RaptorqBlock, AnyKPlusTwoSymbolsRestore) {
  struct Case {
    std::uint32_t k;
    std::uint32_t overhead;
    int patterns;
  };
  // 10 is itself a size in the systematic table, while 53 has to be rounded up to 55, so blocks
  // with and without padding are both covered.
  const Case cases[] = {{1, 2, 40}, {10, 2, 40}, {53, 2, 30}, {1000, 2, 3}};
  // The seed is fixed so that a failure can be repeated. Two extra symbols make a failed
  // restoration very rare but not impossible, so a new seed or more patterns could meet one.
  std::mt19937 rng(20261228);
  for (const Case& c : cases) {
    SCOPED_TRACE("K=" + std::to_string(c.k));
    const std::size_t t = 16;
    const base::Bytes data = random_block(rng, std::size_t{c.k} * t);
    auto encoder = BlockEncoder::make(data, t);
    ASSERT_TRUE(encoder);
    // Ids below k are sources and the rest repairs: 3,000 ids for K = 1000, and 40 for K = 1 and K
    // = 10, where 3K would be smaller.
    std::vector<std::uint32_t> pool(std::max(3 * c.k, 40u));
    std::iota(pool.begin(), pool.end(), 0u);
    for (int pattern = 0; pattern < c.patterns; ++pattern) {
      SCOPED_TRACE(pattern);
      // The pool is shuffled again without being refilled. It stays a permutation, so no id is
      // drawn twice within a pattern.
      std::shuffle(pool.begin(), pool.end(), rng);
      auto decoder = BlockDecoder::make(c.k, t);
      ASSERT_TRUE(decoder);
      std::optional<base::Bytes> restored;
      // Stops at the first restoration, which may come before all K + 2 symbols are used; going on
      // would overwrite the result with an empty one.
      for (std::uint32_t n = 0; n < c.k + c.overhead && !restored; ++n) {
        restored = *decoder->add(pool[n], encoder->symbol(pool[n]));
      }
      ASSERT_TRUE(restored);
      EXPECT_EQ(*restored, data);
    }
  }
}

}  // namespace
}  // namespace qorvat::wave::raptorq
