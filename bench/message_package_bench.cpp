// The message package and links: reading and building a 300-byte text package,
// scanning link-free text for links, and a 4 KiB text with 32 links.

#include <benchmark/benchmark.h>

#include <string>

#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/message_package.hpp"

namespace {

using namespace qorvat::conversation;

ParsedPackage text_package() {
  ParsedPackage p;
  p.body = "see https://example.org/route, ok?";
  p.incorporated_hp.fill(0x2c);
  p.weave_stamps = {1'000'000, 2'000'000};
  // The mark must match the body byte for byte: "see " takes 4 bytes, so the link starts at 4, and
  // its 8 + 11 + 6 = 25 bytes end just before the comma.
  p.marks = {RowMark{.kind = 1, .start = 4, .len = 25, .text = "https://example.org/route"}};
  return p;
}

// A fixed pad, so every build gets the same input and gives a comparable result.
const base::Bytes kPad(12, 0x5a);

void BM_ParseTextPackage(benchmark::State& state) {
  // Built before the loop, and value() throws if building fails, so the timed parse starts from a
  // finished document.
  const base::Bytes doc = build_message_package(text_package(), kPad, 42).value();
  state.counters["bytes"] = static_cast<double>(doc.size());
  for (auto _ : state) {
    auto read = parse_message_package(doc);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ParseTextPackage);

void BM_BuildTextPackage(benchmark::State& state) {
  const ParsedPackage p = text_package();
  for (auto _ : state) {
    auto doc = build_message_package(p, kPad, 42);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildTextPackage);

void BM_ScanLinkFreeText(benchmark::State& state) {
  std::string text;
  // Multi-byte UTF-8 letters and the near miss "http-less" make the scanner deal with more than
  // plain ASCII, with no link to find.
  const std::string line = "The quick brown fox jumps over the lazy dog; na\xC3\xAFve caf\xC3\xA9 \xE2\x98\x83 http-less.\n";
  while (text.size() < (1u << 20)) text += line;
  for (auto _ : state) {
    auto marks = scan_link_tokens(text);
    benchmark::DoNotOptimize(marks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLinkFreeText);

void BM_ScanThirtyTwoLinks(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 32; ++i) {
    // Host and id change with i, so no two links are equal: i = 5 gives host5 and id=35.
    text += "see https://host" + std::to_string(i) + ".example.org/a/path/to/page?id=" + std::to_string(i * 7) +
            " and some words between links, ";
  }
  while (text.size() < 4096) text += "tail words ";
  // Each link with its surrounding words takes at most 83 bytes, so all 32 end by byte 2,656 and
  // the cut to 4,096 falls in the tail words, never in a link.
  text.resize(4096);
  for (auto _ : state) {
    auto marks = scan_link_tokens(text);
    benchmark::DoNotOptimize(marks);
  }
}
BENCHMARK(BM_ScanThirtyTwoLinks);

}  // namespace
