/*
 * Builds the text of a KEM known-answer file and finds where two such texts part. The record seeds
 * are drawn first from a single generator; threads then claim record numbers from an atomic
 * counter and write each record into its own slot. Joining the slots by index makes the text
 * independent of how the threads were scheduled.
 */
#include "kem_kat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "nist_drbg.hpp"

namespace primitives::testing {
namespace {

void hex_line(std::string& out, std::string_view label, base::ByteView bytes) {
  out.append(label);
  out.append(" = ");
  for (char c : base::to_hex(bytes)) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  out.push_back('\n');
}

}  // namespace

std::string generate_kem_kat(const Kem& kem, std::string_view header, std::size_t records) {
  std::array<std::uint8_t, 48> entropy{};
  for (std::size_t i = 0; i < entropy.size(); ++i) entropy[i] = static_cast<std::uint8_t>(i);
  NistDrbg seeds(entropy);
  std::vector<std::array<std::uint8_t, 48>> seed_list(records);
  // This loop has to stay sequential: each fill advances the generator, so a seed depends on the
  // fills before it.
  for (auto& seed : seed_list) seeds.fill(seed);

  // Records are independent once their seeds are drawn: they are made on several threads (the
  // random source is per thread) and joined in order.
  std::vector<std::string> texts(records);
  auto make_record = [&](std::size_t count) {
    NistDrbg drbg(seed_list[count]);
    // Key generation and encapsulation draw from this one generator, so swapping them would change
    // the record. The guard ends with the record, and the worker's next one starts from its own
    // seed.
    ScopedRandomSource guard(drbg);
    base::Bytes pk(kem.public_key_size), sk(kem.secret_key_size), ct(kem.ciphertext_size);
    base::Bytes ss(kem.shared_secret_size), ss2(kem.shared_secret_size);
    EXPECT_EQ(kem.raw_keypair(pk.data(), sk.data()), 0);
    EXPECT_EQ(kem.raw_encapsulate(ct.data(), ss.data(), pk.data()), 0);
    EXPECT_EQ(kem.raw_decapsulate(ss2.data(), ct.data(), sk.data()), 0);
    EXPECT_EQ(ss, ss2) << kem.name << " record " << count << ": decapsulation disagrees";

    // Threads write to different elements and the vector is not resized meanwhile, so no lock is
    // needed.
    std::string& out = texts[count];
    out.append(base::format("count = {}\n", count));
    hex_line(out, "seed", seed_list[count]);
    hex_line(out, "pk", pk);
    hex_line(out, "sk", sk);
    hex_line(out, "ct", ct);
    hex_line(out, "ss", ss);
    out.push_back('\n');
  };
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // fetch_add hands out each number once. With three records and two threads, 0, 1 and 2 are
    // made, and drawing 3 and 4 ends the two loops.
    for (std::size_t count; (count = next.fetch_add(1)) < records;) make_record(count);
  };
  // hardware_concurrency may return 0, which the lower bound lifts to 1. The inner max keeps the
  // upper bound from falling below the lower when there are no records. Eight cores and three
  // records give three threads.
  const std::size_t threads =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(records, 1));
  std::vector<std::thread> helpers;
  // Counts from 1 because the calling thread works too.
  for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(worker);
  worker();
  for (auto& t : helpers) t.join();

  std::string out = base::format("# {}\n\n", header);
  for (const std::string& t : texts) out += t;
  return out;
}

std::string first_difference(std::string_view expected, std::string_view actual) {
  std::size_t line = 1, start = 0;
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t i = 0;
  for (; i < common && expected[i] == actual[i]; ++i) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  if (i == common && expected.size() == actual.size()) return {};
  auto line_at = [&](std::string_view text) {
    std::size_t end = text.find('\n', start);
    std::string_view l = text.substr(std::min(start, text.size()), end == std::string_view::npos ? std::string_view::npos : end - start);
    // Hex lines can be very long, so the two shown may look alike when they differ past 120
    // characters; the line number still holds.
    return std::string(l.substr(0, 120));
  };
  return base::format("line {}:\n  expected: {}\n  actual:   {}", line, line_at(expected), line_at(actual));
}

}  // namespace primitives::testing
