// Fixed and chosen interface texts allocate nothing in any language: every
// operator new of this process is counted while a lookup runs.

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Out of line, so the compiler does not pair a new it knows with this free.
[[gnu::noinline]] void release_block(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release_block(p); }
void operator delete[](void* p) noexcept { release_block(p); }
void operator delete(void* p, std::size_t) noexcept { release_block(p); }
void operator delete[](void* p, std::size_t) noexcept { release_block(p); }

namespace qorvat::text {
namespace {

using translations::Kind;
using translations::kShapes;

// Counts the allocations of one lookup.
std::size_t allocations_of(const UiTextKey& key) {
  g_allocations = 0;
  g_counting = true;
  {
    const UiText text = ui_text(key);
    static_cast<void>(text.view().size());
  }
  g_counting = false;
  return g_allocations;
}

TEST(TextAllocations, FixedAndChosenEntriesAllocateNothing) {
  testing::BaseScope base(12);
  for (std::uint8_t language = 0; language <= 16; ++language) {
    testing::LanguageScope scope(language);
    for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
      const Kind kind = kShapes[id].kind;
      if (kind != Kind::Fixed && kind != Kind::Flag && kind != Kind::Listed) continue;
      for (const auto& sample : testing::samples_of(id)) {
        if (id == 174 && translations::stage_is_formatted(std::min<std::int64_t>(sample.variant, 11))) continue;
        if (id == 116 && !ui_text(sample.key).is_borrowed()) continue;  // English formats its number
        EXPECT_EQ(allocations_of(sample.key), 0u) << "key " << id << " variant " << sample.variant
                                                  << " language " << int(language);
      }
    }
  }
}

TEST(TextAllocations, FormattedEntriesAreCounted) {
  testing::LanguageScope spanish(1);
  EXPECT_GE(allocations_of(ui_key<336>("tablet")), 1u);
}

}  // namespace
}  // namespace qorvat::text
