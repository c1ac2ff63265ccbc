/*
 * Pins the inspector's colours: the default theme, the colour chosen for each kind of marker, and
 * the terminal escape text built from a colour. The theme is one shared object, which the tests
 * take by reference and compare by address.
 */
#include "qxd/inspect/theme.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qxd {
namespace {

TEST(InspectorTheme, Defaults) {
  const InspectorTheme& t = inspector_theme();
  EXPECT_FALSE(t.optional_colour);
  struct Case {
    Rgb got, want;
  };
  // Wanted values are written out as numbers, so a changed default has to be changed here too. The
  // message counts from 2, because optional_colour is checked apart above.
  const Case cases[] = {
      {t.time_mark, {255, 150, 220}},   {t.count_mark, {160, 255, 160}},  {t.signed_mark, {255, 160, 160}},
      {t.float_mark, {180, 200, 255}},  {t.text_mark, {255, 220, 150}},   {t.wrapped_mark, {200, 150, 255}},
      {t.spare_1, {255, 180, 120}},     {t.crypto_mark, {120, 200, 200}}, {t.spare_2, {255, 200, 100}},
      {t.spare_3, {150, 255, 200}},     {t.spare_4, {200, 150, 255}},     {t.pass_mark, {0, 200, 0}},
      {t.fail_mark, {255, 80, 80}},     {t.spare_5, {255, 180, 0}},       {t.label, {64, 64, 64}},
      {t.punctuation, {80, 80, 80}},    {t.size_marker, {128, 128, 128}}, {t.size_bracket, {100, 100, 100}},
      {t.size_value, {200, 200, 100}},  {t.spare_6, {64, 64, 64}},        {t.frame, {64, 64, 64}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "field " << i + 2;
  }
  EXPECT_EQ(InspectorTheme::defaults().frame, t.frame);
}

TEST(InspectorTheme, BuiltOnceForEveryThread) {
  std::vector<const InspectorTheme*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed. The
  // index is captured by value, as the loop goes on changing i while threads run.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &inspector_theme(); });
  for (auto& th : threads) th.join();
  for (auto* p : seen) EXPECT_EQ(p, &inspector_theme());
}

TEST(InspectorTheme, MarkerColoursByKind) {
  const InspectorTheme& t = inspector_theme();
  struct Case {
    Kind kind;
    std::optional<Rgb> want;
  };
  // Some kinds have no colour of their own, so callers must handle an empty result. Close names
  // can differ: t_u3 has a colour and t_f5 has none.
  const Case cases[] = {
      {Kind::gm, t.crypto_mark}, {Kind::v, t.wrapped_mark}, {Kind::i3, t.signed_mark}, {Kind::u3, t.count_mark},
      {Kind::e, t.time_mark},    {Kind::hp, t.crypto_mark}, {Kind::ke, t.crypto_mark}, {Kind::kvf, t.crypto_mark},
      {Kind::mh, t.crypto_mark}, {Kind::hP, t.crypto_mark}, {Kind::ge, t.crypto_mark}, {Kind::u0, t.count_mark},
      {Kind::n, t.count_mark},   {Kind::z, t.count_mark},   {Kind::np, t.count_mark},  {Kind::nn, t.count_mark},
      {Kind::wa, t.count_mark},  {Kind::i, t.signed_mark},  {Kind::i7, t.signed_mark}, {Kind::f6, t.float_mark},
      {Kind::d, t.text_mark},    {Kind::x, t.text_mark},    {Kind::t_u3, t.wrapped_mark},
      {Kind::op, t.punctuation}, {Kind::t_f5, std::nullopt}, {Kind::w, std::nullopt},  {Kind::rcb, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(marker_colour(t, c.kind), c.want) << kind_name(c.kind);
}

TEST(InspectorTheme, TerminalText) {
  EXPECT_EQ(rgb_text("PASS", inspector_theme().pass_mark), "\x1b[38;2;0;200;0mPASS\x1b[0m");
  std::string out = "x";
  // The text is appended to what out already holds, and an empty text still writes both the colour
  // and the reset code.
  append_rgb_text(out, "", Rgb{1, 2, 3});
  EXPECT_EQ(out, "x\x1b[38;2;1;2;3m\x1b[0m");
}

}  // namespace
}  // namespace qxd
