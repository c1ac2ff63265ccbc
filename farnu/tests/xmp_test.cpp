/*
 * Tests the XMP helpers from the bottom up: escape replacement, number rows and hex parsing first,
 * then attribute lookup, and on top of these the spectral response reader. The last test turns a
 * TIFF characterization into a capture record and checks which values count as absent. Number rows
 * are read through a stateful reader, so the order of calls on one NumberRows matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "farnu/xmp.hpp"
#include "farnu/xmp_values.hpp"
#include "qxd/world.hpp"

namespace farnu {
namespace {

TEST(XmpValues, EscapesAreUndoneOnce) {
  EXPECT_EQ(replace_with_byte("a&lt;b&lt;", "&lt;", '<'), "a<b<");
  // Matches do not overlap: the four letters hold two pairs, so two bytes come out.
  EXPECT_EQ(replace_with_byte("aaaa", "aa", 'b'), "bb");
  EXPECT_EQ(replace_with_byte("none", "&gt;", '>'), "none");
  // `&amp;lt;` must end as `&lt;`. Undoing the ampersand before the other escapes would expose a
  // fresh `&lt;` and turn it into `<`.
  const std::string xmp = R"(<rdf dravimol:Note="x &amp;lt; y &quot;q&quot; &gt;"/>)";
  EXPECT_EQ(xmp_attribute(xmp, "Note"), "x &lt; y \"q\" >");
}

// The next row, which must not be a parse error.
std::optional<std::vector<float>> ok_row(NumberRows& rows) {
  auto r = next_number_row(rows);
  // The message is evaluated only when the expectation fails, so error() is not called on a row
  // that was read.
  EXPECT_TRUE(r.has_value()) << r.error();
  // A parse error becomes nullopt here, the same value as the end of the rows; the expectation
  // above is what tells the two apart.
  return r.value_or(std::nullopt);
}

TEST(XmpValues, NumberRows) {
  NumberRows rows{.text = "1 2 3;4 5 6;", .separator = ';'};
  EXPECT_EQ(ok_row(rows), std::optional<std::vector<float>>(std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ok_row(rows), std::optional<std::vector<float>>(std::vector<float>{4, 5, 6}));
  // The separator after the last number opens one more row, which is empty. The end comes on the
  // call after that.
  EXPECT_EQ(ok_row(rows), std::optional<std::vector<float>>(std::vector<float>{}));
  EXPECT_EQ(ok_row(rows), std::optional<std::vector<float>>());

  NumberRows bad{.text = "1 x 3;4", .separator = ';'};
  auto r = next_number_row(bad);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "invalid number 'x'");
  // An error ends the reading: the valid row `4` behind the bad one is not given out.
  EXPECT_EQ(ok_row(bad), std::optional<std::vector<float>>());

  // Unicode white space separates too; exponents, a leading plus and infinity read.
  NumberRows wide{.text = "+1.5\u00a02e3\u3000-inf 1e60", .separator = ';'};
  auto w = next_number_row(wide);
  // There are two layers to check: the outer one says that the row parsed, the inner one that
  // there was a row at all.
  ASSERT_TRUE(w.has_value() && w->has_value());
  ASSERT_EQ((*w)->size(), 4u);
  EXPECT_EQ((**w)[0], 1.5f);
  EXPECT_EQ((**w)[1], 2000.0f);
  EXPECT_EQ((**w)[2], -INFINITY);
  // 1e60 is beyond the range of a float and becomes infinity instead of an error.
  EXPECT_EQ((**w)[3], INFINITY);
  EXPECT_EQ(parse_f32("+-1"), std::nullopt);
  EXPECT_EQ(parse_f32("+"), std::nullopt);
  // Too small for a float, this underflows to zero and still counts as a number.
  EXPECT_EQ(parse_f32("1e-60"), 0.0f);
}

TEST(XmpValues, Hex32) {
  const std::string hex = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
  auto b = parse_hex32("  " + hex + " \n");
  ASSERT_TRUE(b.has_value());
  // The digits count from 00 to 1F, so each byte equals its index; the upper-case digits at the
  // end show that both cases read.
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ((*b)[i], i);
  EXPECT_EQ(parse_hex32(hex.substr(1)), std::nullopt);
  EXPECT_EQ(parse_hex32(hex + "0"), std::nullopt);
  EXPECT_EQ(parse_hex32("g" + hex.substr(1)), std::nullopt);
  EXPECT_EQ((*parse_hex32("+" + hex.substr(1)))[0], 0);  // "+0" reads as the digit
  std::string non_ascii = hex;
  // Two bytes of UTF-8 replace two digits, so the length stays 64 and the refusal must come from
  // the content.
  non_ascii.replace(0, 2, "\xc3\xa9");
  EXPECT_EQ(parse_hex32(non_ascii), std::nullopt);
}

TEST(Xmp, AttributesAndTheWord) {
  EXPECT_TRUE(mentions_dravimol("<x xmlns:DraviMol='http://...'>"));
  // The word is found in any case, but not when a line break splits it.
  EXPECT_FALSE(mentions_dravimol("dravi\nmol"));
  const std::string xmp =
      R"(<d dravimol:IdtTier="model" dravimol:IdtClass='absolute' dravimol:Open="no end)";
  EXPECT_EQ(xmp_attribute(xmp, "IdtTier"), "model");
  // The attribute is there, but a value in single quotes is not read.
  EXPECT_EQ(xmp_attribute(xmp, "IdtClass"), std::nullopt);
  EXPECT_EQ(xmp_attribute(xmp, "Open"), std::nullopt);
  EXPECT_EQ(xmp_attribute(xmp, "Missing"), std::nullopt);
  EXPECT_EQ(xmp_attribute(R"(dravimol:A="1" dravimol:A="2")", "A"), "1");
  // 0xFF cannot occur in UTF-8, so these bytes are no text.
  const base::Bytes bad = {'a', 0xFF};
  EXPECT_EQ(xmp_text(bad), std::nullopt);
  EXPECT_EQ(xmp_text(base::as_bytes("ok")), "ok");
}

// XMP with a response grid and `rows` rows of `n` numbers each.
std::string response_xmp(const std::string& grid, std::size_t rows, std::size_t n, const std::string& extra = {}) {
  std::string response;
  for (std::size_t r = 0; r < rows; ++r) {
    // The separator goes between rows and not after the last one, because a trailing one adds an
    // empty row and the whole response then reads as absent.
    if (r) response += ";";
    // Number i of row r is r + i * 0.01, so row 1 holds 1.01 at index 1. Each is followed by a
    // space, which the row reader skips.
    for (std::size_t i = 0; i < n; ++i) response += std::to_string(r + i * 0.01) + " ";
  }
  return "<rdf:Description dravimol:ResponseGrid=\"" + grid + "\" dravimol:Response=\"" + response + "\" " + extra +
         "/>";
}

TEST(Xmp, SpectralResponses) {
  // 64 digits make 32 bytes of 0xAA. The space put before them below must be trimmed for the light
  // to read.
  const std::string light(64, 'a');
  auto r = read_spectral_response(response_xmp("380 10 36", 3, 36,
                                               "dravimol:ResponsePrior=\"d65\" dravimol:ResponseLight=\" " + light + "\""));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->start, 380.0f);
  EXPECT_EQ(r->step, 10.0f);
  ASSERT_EQ(r->channels.size(), 3u);
  EXPECT_EQ(r->channels[2].size(), 36u);
  EXPECT_FLOAT_EQ(r->channels[1][1], 1.01f);
  EXPECT_EQ(r->prior, "d65");
  ASSERT_TRUE(r->light.has_value());
  EXPECT_EQ((*r->light)[0], 0xAA);
  const qxd::SpectralResponse copy = *r;
  EXPECT_EQ(copy, *r);

  struct Absent {
    const char* name;
    std::string xmp;
  };
  // Each entry breaks one rule: the grid has exactly three tokens, its count is a positive number
  // that fits, and every row holds that many numbers. One fault drops the whole response, with no
  // partial result.
  const Absent absent[] = {
      {"a row of 35", response_xmp("380 10 36", 1, 35)},
      {"negative n", response_xmp("380 10 -36", 3, 36)},
      {"two tokens", response_xmp("380 10", 3, 36)},
      {"four tokens", response_xmp("380 10 36 1", 3, 36)},
      {"n of zero", response_xmp("380 10 0", 1, 0)},
      {"sign alone", response_xmp("380 10 +", 3, 36)},
      {"n too large", response_xmp("380 10 99999999999999999999", 1, 1)},
      {"no grid", "<d dravimol:Response=\"1 2\"/>"},
      {"no response", "<d dravimol:ResponseGrid=\"1 1 2\"/>"},
      {"bad number", "<d dravimol:ResponseGrid=\"1 1 2\" dravimol:Response=\"1 x\"/>"},
      {"trailing separator", "<d dravimol:ResponseGrid=\"1 1 2\" dravimol:Response=\"1 2;\"/>"},
  };
  for (const auto& a : absent) EXPECT_EQ(read_spectral_response(a.xmp), std::nullopt) << a.name;

  // A light one digit short is left out without losing the response, unlike a fault in the grid or
  // the rows. The count `+2` reads as 2.
  auto plus = read_spectral_response(response_xmp("380 10 +2", 1, 2, "dravimol:ResponseLight=\"" + light.substr(1) + "\""));
  ASSERT_TRUE(plus.has_value());
  EXPECT_EQ(plus->light, std::nullopt);
  EXPECT_EQ(plus->prior, "");
}

TEST(Xmp, CaptureRecordFromTheWalk) {
  TiffCharacterization t;
  t.exposure_time = Rational{1, 250};
  t.f_number = Rational{28, 10};
  // A focal length or ISO of zero means unknown and must come out as nullopt, whereas a negative
  // altitude and the position (0, 0) are real values and must be kept.
  t.focal_length = Rational{0, 1};
  t.iso = 0;
  t.altitude_m = -50.0f;
  t.gps_position = std::pair{0.0, 0.0};
  t.taken_at = "2024:05:06 07:08:09";
  t.profile_name = "Look";
  t.xmp = base::Bytes{'x'};
  const CaptureRecord r = build_capture_record(t);
  EXPECT_EQ(r.capture.exposure_s, 1.0f / 250.0f);
  EXPECT_EQ(r.capture.f_number, 2.8f);
  EXPECT_EQ(r.capture.focal_mm, std::nullopt);
  EXPECT_EQ(r.capture.iso, std::nullopt);
  EXPECT_EQ(r.capture.altitude_m, -50.0f);
  ASSERT_TRUE(r.capture.location.has_value());
  // Latitude 0 and longitude 0 point along the x axis, so the cell must be that of the direction
  // (1, 0, 0).
  EXPECT_EQ(r.capture.location->wire, qxd::world_cell_from_direction(1, 0, 0));
  EXPECT_EQ(r.capture.at_text, "2024:05:06 07:08:09");
  EXPECT_EQ(r.capture.mode, "single");
  EXPECT_EQ(r.capture.baseline, 0.0f);
  EXPECT_EQ(r.profile_name, "Look");
  EXPECT_EQ(r.calibration_signature, "");
  EXPECT_EQ(r.xmp, t.xmp);
  EXPECT_EQ(r.icc, std::nullopt);

  TiffCharacterization zero;
  // A zero exposure is dropped just as a zero focal length is, though its denominator is valid.
  zero.exposure_time = Rational{0, 1};
  zero.iso = 100;
  const CaptureRecord z = build_capture_record(zero);
  EXPECT_EQ(z.capture.exposure_s, std::nullopt);
  EXPECT_EQ(z.capture.iso, 100.0f);
  EXPECT_EQ(z.capture.location, std::nullopt);
  EXPECT_EQ(z.capture.at_text, "");

  // The north pole: the direction (0, 0, 1).
  TiffCharacterization pole;
  pole.gps_position = std::pair{90.0, 0.0};
  EXPECT_EQ(build_capture_record(pole).capture.location->wire, qxd::world_cell_from_direction(0, 0, 1));
}

}  // namespace
}  // namespace farnu
