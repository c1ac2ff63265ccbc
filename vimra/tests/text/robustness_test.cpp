/*
 * Feeds the shared renderer awkward and oversized text. The first test passes simply by getting
 * through, as the driver returns nothing to compare. The renderer lives on from round to round, so
 * what a round meets in its caches depends on the earlier ones.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/text_fixture.hpp"
#include "text/text_fuzz_driver.hpp"

namespace vimra::text {
namespace {

// Pieces peers' texts are made of, the awkward ones above all.
const char* const kPieces[] = {
    "a",          "Qorvat ",    "\n",         "\r\n",       "\r",         "\u2028",
    "\x13",       "\x1b",       "\x00",       "\x7f",       "\u0301",     "\u200d",
    "\uFE0F",     "\uFE0E",     "\u202E",     "\u2067",     "\u05D0",     "\u0627",
    "\u0928\u094D", "\u0E2A\u0E31", "\U0001F468", "\U0001F3FD", "\U0001F1FA", "\uFFFD",
    "\U0010FFFF", "\uFFFF",     "\u2500",     "\U000E0041", "\xC0",       "\xE2\x82",
    "\xF4\x90\x80\x80", "\xED\xA0\x80", "\xFF",  "\x80",       "\t",
};

TEST(TextRobustness, RandomBytesAndTextsNeverBreakTheRenderer) {
  TextRenderer& r = testing::full_renderer();
  // A fixed seed gives the same inputs on each run, as the generator's sequence is set by the
  // standard.
  std::mt19937 rng(20260214);
  for (int round = 0; round < 600; ++round) {
    std::vector<std::uint8_t> input;
    const int length = int(rng() % 48);
    // The driver takes these eight as its choices, so even a length of 0 leaves a full set.
    for (int i = 0; i < 8; ++i) input.push_back(std::uint8_t(rng()));
    for (int i = 0; i < length; ++i) {
      if (round % 3 == 0) {  // raw bytes
        input.push_back(std::uint8_t(rng()));
      } else {
        std::string_view piece = kPieces[rng() % std::size(kPieces)];
        // The \x00 piece is read as an empty C string, so its one zero byte is put back here.
        if (piece.empty()) piece = std::string_view("\0", 1);
        input.insert(input.end(), piece.begin(), piece.end());
      }
    }
    testing::drive_text_renderer(r, input);
  }
}

TEST(TextRobustness, LongLinesAndManyLines) {
  TextRenderer& r = testing::full_renderer();
  std::string many;
  // Every seventh step is a break: 285 breaks, hence 286 lines of at most six pieces.
  for (int i = 1; i <= 2000; ++i) many += i % 7 == 0 ? "\n" : "\u0627\u0644 a ";
  TextStyle s;
  s.family = "Open Sans";
  s.size = 12;
  EXPECT_GT(r.measure(many, s), 0.0f);
  std::vector<std::uint32_t> pixels(100 * 40, 0);
  paint::PixelRect damage;
  paint::Canvas canvas(pixels, damage, 100, 40);
  EXPECT_GT(r.draw(canvas, many, s, std::nullopt, 0, 20), 0.0f);
}

}  // namespace
}  // namespace vimra::text
