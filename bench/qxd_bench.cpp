// Speed of the document format library's hot paths.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qxd/debug_text.hpp"
#include "qxd/ewe.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/text_codebook.hpp"

#include <tbb/task_arena.h>

namespace {

std::vector<std::uint64_t> mixed_numbers(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> v(n);
  for (auto& x : v) x = rng() >> (rng() % 64);
  return v;
}

void BM_WriteEweReusedBuffer(benchmark::State& state) {
  auto nums = mixed_numbers(4096);
  base::Bytes out;
  out.reserve(nums.size() * 9);
  for (auto _ : state) {
    out.clear();
    for (auto x : nums) qxd::append_ewe(out, x);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nums.size()));
}
BENCHMARK(BM_WriteEweReusedBuffer);

void BM_DebugTextFloat(benchmark::State& state) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<double> v(1024);
  for (auto& x : v) x = d(rng);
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
BENCHMARK(BM_DebugTextFloat);

// Values as documents mostly hold them: few significant digits.
void BM_DebugTextShortFloat(benchmark::State& state) {
  std::mt19937_64 rng(10);
  std::vector<double> v(1024);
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
  const char* words[] = {"hello ", "world ", "the ", "message ", "was ", "sent. ", "ok\n", "caf\xC3\xA9 "};
  while (s.size() < n) s += words[rng() % (accents ? 8 : 7)];
  return s;
}

void BM_TextEncodeAscii(benchmark::State& state) {
  std::string text = chat_text(64 * 1024, false);
  base::Bytes out;
  out.reserve(4 * text.size());
  for (auto _ : state) {
    out.clear();
    qxd::append_text_value(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextEncodeAscii);

void BM_TextEncodeMostlyAscii(benchmark::State& state) {
  std::string text = chat_text(64 * 1024, true);
  base::Bytes out;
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
  auto [bytes, count] = qxd::encode_text_value(text);
  for (auto _ : state) {
    auto r = qxd::decode_text_value(bytes, count);
    benchmark::DoNotOptimize(r->text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextDecode);

void BM_TextTablesFirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qxd::detail::build_text_tables());
}
BENCHMARK(BM_TextTablesFirstUse)->Unit(benchmark::kMillisecond);

void BM_Pack12BitOneCore(benchmark::State& state) {
  std::vector<std::uint16_t> samples(1 << 20);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 2654435761u);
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
  std::size_t size = 0;
  for (auto _ : state) {
    base::Bytes b = qxd::encode_section_bytes(s);
    size = b.size();
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeFrameSection);

}  // namespace
