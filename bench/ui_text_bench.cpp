// Interface-text lookup and dozenal number formatting, English beside the
// translated tables.

#include <benchmark/benchmark.h>

#include "allocation_count.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace {

using namespace qorvat::text;
using qorvat::bench::allocations;

// Sets the language for one benchmark and reports allocations per lookup.
class Lookups {
 public:
  Lookups(benchmark::State& state, std::uint8_t language) : state_(state), before_(allocations.load()) {
    set_interface_language(language);
  }
  ~Lookups() {
    state_.counters["allocs"] = static_cast<double>(allocations.load() - before_) /
                                static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    set_interface_language(0);
    set_display_base(12);
  }

 private:
  benchmark::State& state_;
  std::uint64_t before_;
};

// A fixed text borrows its static string: no allocation.
void BM_UiTextFixedKey(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  for (auto _ : state) {
    UiText text = ui_text(ui_key<0>());
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextFixedKey)->ArgName("language")->Arg(0)->Arg(1);

void BM_UiTextKeyWithParameter(benchmark::State& state) {
  Lookups lookups(state, 0);
  set_display_base(10);
  std::uint64_t n = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<80>(++n));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextKeyWithParameter);

// A device's 16-byte name in one template.
void BM_UiTextDeviceName(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  for (auto _ : state) {
    UiText text = ui_text(ui_key<336>("kitchen tablet 2"));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextDeviceName)->ArgName("language")->Arg(0)->Arg(1);

// A device's name after "de": French elides it, Spanish inserts it as it is.
void BM_UiTextAddingADevice(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  for (auto _ : state) {
    UiText text = ui_text(ui_key<311>("Agathe"));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextAddingADevice)->ArgName("language")->Arg(1)->Arg(4);

// German chooses key 301's template by the count, in base 10.
void BM_UiTextDevicesAskingToJoin(benchmark::State& state) {
  Lookups lookups(state, 6);
  set_display_base(10);
  std::uint64_t n = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<301>(++n & 3));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextDevicesAskingToJoin);

// Russian and Ukrainian key 301: the words after the count take one of
// three forms (the Russian noun and verb, the Ukrainian phrase), in base 10.
void BM_UiTextDevicesAskingToJoinThreeForms(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  set_display_base(10);
  std::uint64_t n = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<301>(++n & 31));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextDevicesAskingToJoinThreeForms)->ArgName("language")->Arg(10)->Arg(12);
// Polish chooses key 301's template among three forms by the count, in base 10.
void BM_UiTextDevicesAskingToJoinInPolish(benchmark::State& state) {
  Lookups lookups(state, 14);
  set_display_base(10);
  std::uint64_t n = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<301>(++n & 7));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextDevicesAskingToJoinInPolish);

// The last wave's line, in base 10: Spanish fills it in the English order,
// Turkish reorders it to put 256 before the loss.
void BM_UiTextLastWave(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  set_display_base(10);
  for (auto _ : state) {
    UiText text = ui_text(ui_key<167>("good", "3", "40 ms"));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextLastWave)->ArgName("language")->Arg(1)->Arg(9);

// Three counts and a count word, in base 10.
void BM_UiTextMessageCounts(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  set_display_base(10);
  std::uint64_t n = 1000;
  for (auto _ : state) {
    ++n;
    UiText text = ui_text(ui_key<239>(n, n / 2, n / 3));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextMessageCounts)->ArgName("language")->Arg(0)->Arg(1);

// Five values of key 441: Hindi fills them in an order of its own, Spanish in
// the English one (base 10).
void BM_UiTextLogShare(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  set_display_base(10);
  std::uint32_t share = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<441>("1.2 MB", "8 MB", ++share % 100));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextLogShare)->ArgName("language")->Arg(1)->Arg(11);

// The same in the dozenal base, where `format_count` writes each count as its
// doubling value; Maori picks the whole template by the first count.
void BM_UiTextMessageCountsDozenal(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  set_display_base(12);
  std::uint64_t n = 1000;
  for (auto _ : state) {
    ++n;
    UiText text = ui_text(ui_key<239>(n & 1 ? 1 : n, n / 2, n / 3));
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextMessageCountsDozenal)->ArgName("language")->Arg(0)->Arg(2);

// Every key once, with plausible values, in the dozenal base.
void BM_UiTextEveryKey(benchmark::State& state) {
  Lookups lookups(state, static_cast<std::uint8_t>(state.range(0)));
  std::vector<UiTextKey> keys;
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    std::vector<UiArg> args;
    for (char kind : kUiTextSignatures[id]) {
      switch (kind) {
        case 't': args.push_back(UiArg::text("a name")); break;
        case 'o': args.push_back(UiArg::optional_text("a name")); break;
        case 'f': args.push_back(UiArg::flag(true)); break;
        case 'e': args.push_back(UiArg::enumeration(1)); break;
        case 'u': args.push_back(UiArg::u32(3)); break;
        case 'i': args.push_back(UiArg::i32(-1)); break;
        case 'q': args.push_back(UiArg::u64(1234)); break;
        case 'l': args.push_back(UiArg::i64(3600)); break;
      }
    }
    keys.push_back(*UiTextKey::make(id, args));
  }
  for (auto _ : state) {
    for (const UiTextKey& key : keys) {
      UiText text = ui_text(key);
      benchmark::DoNotOptimize(text.view().data());
    }
  }
}
BENCHMARK(BM_UiTextEveryKey)
    ->ArgName("language")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(6)
    ->Arg(10)
    ->Arg(12)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiTextEveryKey)->ArgName("language")->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(8)->Arg(11)->Unit(benchmark::kMicrosecond);

void BM_FormatCountDozenal(benchmark::State& state) {
  set_display_base(12);
  std::uint64_t n = 1'000'000;
  for (auto _ : state) {
    std::string text = format_count(++n);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormatCountDozenal);

}  // namespace
