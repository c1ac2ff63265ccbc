// Speed of the document format library's hot paths.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "allocation_count.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/ewe.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/world.hpp"
#include "qxd/text_codebook.hpp"

#include <tbb/task_arena.h>

namespace {

// Each 64-bit draw is shifted right by 0 to 63 places, so the bit lengths spread over the whole
// range; plain draws would nearly all be close to 64 bits long and time only the longest
// encodings. A shift of 60, for example, leaves a number from 0 to 15. The seed is fixed, so runs
// compare over the same numbers.
std::vector<std::uint64_t> mixed_numbers(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> v(n);
  for (auto& x : v) x = rng() >> (rng() % 64);
  return v;
}

void BM_WriteEweReusedBuffer(benchmark::State& state) {
  auto nums = mixed_numbers(4096);
  base::Bytes out;
  // Nine bytes a number gives 36,864 bytes up front. clear() keeps the capacity, so the loop times
  // the encoding and not the growth of the buffer.
  out.reserve(nums.size() * 9);
  for (auto _ : state) {
    out.clear();
    for (auto x : nums) qxd::append_ewe(out, x);
    benchmark::DoNotOptimize(out.data());
  }
  // One iteration encodes the 4096 numbers, so the reported rate is per number and not per pass.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nums.size()));
}
BENCHMARK(BM_WriteEweReusedBuffer);

void BM_DebugTextFloat(benchmark::State& state) {
  std::mt19937_64 rng(9);
  // Draws over this range have long fractions, so the text of nearly every value carries many
  // digits. The next benchmark is the counterpart with short ones.
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<double> v(1024);
  for (auto& x : v) x = d(rng);
  std::string out;
  for (auto _ : state) {
    for (double x : v) {
      // Cleared for each value, so the string holds one number at a time and its storage is
      // reused.
      out.clear();
      qxd::append_debug_float(out, x);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_DebugTextFloat);

// Values as documents mostly hold them: few significant digits.
void BM_DebugTextShortFloat(benchmark::State& state) {
  std::mt19937_64 rng(10);
  std::vector<double> v(1024);
  // The draw is cast to signed before the subtraction, because an unsigned one would wrap for
  // draws below 1000000. Dividing by 64 is exact in binary and leaves at most six decimals: a draw
  // of 1000001 gives 1/64 = 0.015625. Values run from -15625 up to just under 15625.
  for (auto& x : v) x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000) - 1000000) / 64.0;
  std::string out;
  for (auto _ : state) {
    for (double x : v) {
      out.clear();
      qxd::append_debug_float(out, x);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_DebugTextShortFloat);

void BM_ToDatetime(benchmark::State& state) {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> v(1024);
  // The full 64-bit pattern is kept, so about half the times are negative and nearly all lie very
  // far from zero. The loop measures such values, not a run of present-day times.
  for (auto& x : v) x = static_cast<std::int64_t>(rng());
  for (auto _ : state) {
    for (auto t : v) benchmark::DoNotOptimize(qxd::OrvenTime::e6(t).to_datetime_opt());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_ToDatetime);

// Chat-like text; with `accents`, one word in eight is non-ASCII.
std::string chat_text(std::size_t n, bool accents) {
  std::string s;
  std::mt19937_64 rng(3);
  // The word with an accent must stay last: the modulus is 7 without accents and 8 with them, and
  // that alone keeps the ASCII text free of it. Its two escaped bytes are one UTF-8 letter.
  const char* words[] = {"hello ", "world ", "the ", "message ", "was ", "sent. ", "ok\n", "caf\xC3\xA9 "};
  while (s.size() < n) s += words[rng() % (accents ? 8 : 7)];
  // Whole words are appended until n is reached, so the text can run up to 7 bytes over (the
  // longest word has 8). Callers therefore count text.size() and not n.
  return s;
}

void BM_TextEncodeAscii(benchmark::State& state) {
  std::string text = chat_text(64 * 1024, false);
  base::Bytes out;
  // Four times the input is reserved before the loop, so a first pass within that size times no
  // reallocation.
  out.reserve(4 * text.size());
  for (auto _ : state) {
    out.clear();
    qxd::append_text_value(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts the bytes of the input text, not of the encoded output, so it stays comparable
  // when the encoding changes size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextEncodeAscii);

void BM_TextEncodeMostlyAscii(benchmark::State& state) {
  std::string text = chat_text(64 * 1024, true);
  base::Bytes out;
  // Nothing is reserved here: the first pass grows the buffer, and clear() keeps that storage for
  // the later passes.
  for (auto _ : state) {
    out.clear();
    qxd::append_text_value(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextEncodeMostlyAscii);

void BM_TextDecode(benchmark::State& state) {
  std::string text = chat_text(64 * 1024, true);
  // Encoded once, outside the timing. The decoder needs the count as well as the bytes, so the two
  // have to come from the same call.
  auto [bytes, count] = qxd::encode_text_value(text);
  for (auto _ : state) {
    auto r = qxd::decode_text_value(bytes, count);
    benchmark::DoNotOptimize(r->text.data());
  }
  // Counted in bytes of decoded text, the same measure as the encode benchmarks use.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextDecode);

void BM_TextTablesFirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qxd::detail::build_text_tables());
}
BENCHMARK(BM_TextTablesFirstUse)->Unit(benchmark::kMillisecond);

void BM_Pack12BitOneCore(benchmark::State& state) {
  std::vector<std::uint16_t> samples(1 << 20);
  // The product is cut to its low 16 bits. As the multiplier is odd, 65,536 consecutive indices
  // give each 16-bit value once, so the 1,048,576 samples hold each value 16 times, in scattered
  // order.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 2654435761u);
  // An arena of one slot confines TBB work started inside execute() to a single thread, which
  // gives the per-core speed. It is made once, so its setup is not timed.
  tbb::task_arena one(1);
  for (auto _ : state) {
    one.execute([&] {
      auto t = qxd::BitPackedTensor::from_u16_samples({samples.size()}, 12, samples);
      benchmark::DoNotOptimize(t.data.data());
    });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_Pack12BitOneCore);

// A typical frame section of about 300 bytes.
qxd::QxdSection frame_section() {
  // The three byte values hold 32 + 32 + 160 = 224 bytes; field names, type marks and the small
  // values make up the rest.
  qxd::QxdSection s("msg");
  s.add_value("tok", qxd::QxdType::bytes(qxd::Kind::hs, base::Bytes(32, 7)));
  s.add_value("hash", qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(32, 9)));
  s.add_value("idx", qxd::QxdType::u(123456));
  s.add_value("era", qxd::QxdType::u(3));
  s.add_value("tag", qxd::QxdType::a("chat"));
  s.add_value("osc", qxd::QxdType::e(qxd::OrvenTime::e6(5'000'000'000'000'000'000)));
  s.add_value("data", qxd::QxdType::v(1, base::Bytes(160, 1)));
  return s;
}

void BM_EncodeFrameSection(benchmark::State& state) {
  qxd::QxdSection s = frame_section();
  // Kept outside the loop so that the encoded size can be reported afterwards; the section never
  // changes, so the last size stands for all passes. The output is a new buffer each time, and its
  // allocation is part of the timing.
  std::size_t size = 0;
  for (auto _ : state) {
    base::Bytes b = qxd::encode_section_bytes(s);
    size = b.size();
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeFrameSection);

void BM_ParseSmallMixedValues(benchmark::State& state) {
  base::Bytes doc;
  std::size_t count = 0;
  // 256 rounds of eight values make 2048 in the document. Kinds alternate and the unsigned numbers
  // run from 0 to 249,135, so the parser meets a new kind at each step instead of a long run of
  // one.
  for (int i = 0; i < 256; ++i) {
    for (const auto& v : {qxd::QxdType::u(static_cast<std::uint64_t>(i) * 977), qxd::QxdType::i(-i),
                          qxd::QxdType::n(3), qxd::QxdType::f6(0.5 * i), qxd::QxdType::d("tok"),
                          qxd::QxdType::e(qxd::OrvenTime::e6(i)), qxd::QxdType::u0(true),
                          qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(32, 1))}) {
      v.encode_into(doc);
      ++count;
    }
  }
  for (auto _ : state) {
    // parse() takes the position by reference and moves it past the value it read. The loop ends
    // only when the position reaches the end, so the document must hold nothing but whole, valid
    // values.
    std::size_t pos = 0;
    while (pos < doc.size()) {
      auto v = qxd::QxdType::parse(doc, pos);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ParseSmallMixedValues);

void BM_ParseF32Tensor(benchmark::State& state) {
  // 1 << 18 is 262,144, which has to equal the 512 x 512 of the shape below. The floats take 1
  // MiB.
  std::vector<float> data(1 << 18);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) * 0.25f;
  base::Bytes doc = qxd::QxdType::tensor(qxd::Tensor({512, 512}, std::move(data))).encode();
  for (auto _ : state) {
    std::size_t pos = 0;
    auto v = qxd::QxdType::parse(doc, pos);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseF32Tensor);

void BM_ParseHeaderTenEntries(benchmark::State& state) {
  base::Bytes d(qxd::qxd_magic, qxd::qxd_magic + 4);
  // Written by hand in the order the parser reads them, right after the magic. The closing n(10)
  // equals the number of entries the next loop appends; change both together.
  for (const auto& v : {qxd::QxdType::z(9), qxd::QxdType::y(9), qxd::QxdType::b(600),
                        qxd::QxdType::e(qxd::OrvenTime::e6(1)), qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(32, 0)),
                        qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 0)), qxd::QxdType::n(10)}) {
    v.encode_into(d);
  }
  for (int i = 0; i < 10; ++i) {
    // The first number steps by 100, from 600 for section0 to 1500 for section9, and the second is
    // 100, so each entry begins where the one before it ends.
    qxd::QxdField{"section" + std::to_string(i),
                  {qxd::QxdType::o(600u + 100u * static_cast<unsigned>(i)), qxd::QxdType::b(100), qxd::QxdType::n(4)}}
        .encode_into(d);
  }
  d.push_back('>');
  // Read after the header is built, so the setup's own allocations stay out. The difference
  // divided by the iterations is the mean number of allocations per parse.
  const std::uint64_t before = qorvat::bench::allocations.load();
  for (auto _ : state) {
    auto h = qxd::QxdHeader::parse(d);
    benchmark::DoNotOptimize(h);
  }
  state.counters["allocs"] = static_cast<double>(qorvat::bench::allocations.load() - before) /
                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseHeaderTenEntries);

void BM_WorldFromXyz(benchmark::State& state) {
  std::mt19937_64 rng(5);
  // Three independent normal draws point in every direction with equal likelihood, so no part of
  // the sphere is favoured. The points are not scaled to length one.
  std::normal_distribution<double> n;
  std::vector<std::array<double, 3>> pts(1024);
  for (auto& p : pts) p = {n(rng), n(rng), n(rng)};
  for (auto _ : state) {
    for (const auto& p : pts) benchmark::DoNotOptimize(qxd::WorldCoord::from_xyz(p[0], p[1], p[2]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pts.size()));
}
BENCHMARK(BM_WorldFromXyz);

}  // namespace
