/*
 * Turns already parsed tags and the text of an XMP packet into qxd records. The packet is searched
 * as plain text, without an XML parser: xmp_attribute finds one quoted value and undoes its
 * entities, and read_spectral_response feeds such values to the number parsers of
 * farnu/xmp_values.hpp. Missing or malformed input yields empty optionals or empty strings, not
 * error messages.
 */
#include "farnu/xmp.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

#include "base/utf8.hpp"
#include "farnu/xmp_values.hpp"
#include "qxd/reader.hpp"
#include "qxd/world.hpp"

namespace farnu {

namespace {

// A rational's quotient in 32-bit floats, absent when either part is 0.
std::optional<float> quotient(const std::optional<Rational>& r) {
  if (!r || r->num == 0 || r->den == 0) return std::nullopt;
  return static_cast<float>(r->num) / static_cast<float>(r->den);
}

// An unsigned decimal count, a leading "+" allowed.
std::optional<std::uint64_t> parse_count(std::string_view token) {
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto r = std::from_chars(token.data(), token.data() + token.size(), n);
  // from_chars stops at the first character it can't use, so the pointer check is what rejects
  // "12x". A value above 64 bits fails through r.ec.
  if (r.ec != std::errc{} || r.ptr != token.data() + token.size()) return std::nullopt;
  return n;
}

}  // namespace

bool mentions_dravimol(std::string_view text) {
  std::string lower(text);
  // Only ASCII letters are folded, independent of the locale; bytes of multibyte characters pass
  // unchanged.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("dravimol") != std::string::npos;
}

std::optional<std::string> xmp_attribute(std::string_view xmp, std::string_view name) {
  // The needle ends with the equals sign and opening quote, so asking for "Response" does not stop
  // at "ResponseGrid". Only double-quoted values with no space around the equals sign are found.
  const std::string needle = "dravimol:" + std::string(name) + "=\"";
  const std::size_t at = xmp.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + needle.size();
  const std::size_t close = xmp.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  std::string value(xmp.substr(start, close - start));
  value = replace_with_byte(value, "&quot;", '"');
  value = replace_with_byte(value, "&lt;", '<');
  value = replace_with_byte(value, "&gt;", '>');
  // The ampersand must come last: "&amp;lt;" then gives "&lt;", whereas decoding it first would go
  // on to produce "<".
  return replace_with_byte(value, "&amp;", '&');
}

// Returns a view, not a copy, so the packet's bytes must outlive it.
std::optional<std::string_view> xmp_text(base::ByteView xmp) {
  const std::string_view text = base::as_chars(xmp);
  if (!qxd::is_valid_utf8(text)) return std::nullopt;
  return text;
}

CaptureRecord build_capture_record(const TiffCharacterization& tags) {
  CaptureRecord record;
  qxd::VisualCapture& c = record.capture;
  c.exposure_s = quotient(tags.exposure_time);
  c.f_number = quotient(tags.f_number);
  c.focal_mm = quotient(tags.focal_length);
  if (tags.iso && *tags.iso != 0) c.iso = static_cast<float>(*tags.iso);
  c.altitude_m = tags.altitude_m;
  if (tags.gps_position) {
    // Latitude and longitude in degrees become a unit vector: (0, 0) gives (1, 0, 0), and latitude
    // 90 gives (0, 0, 1) up to rounding.
    const double phi = tags.gps_position->first * std::numbers::pi / 180.0;
    const double lambda = tags.gps_position->second * std::numbers::pi / 180.0;
    c.location = qxd::WorldCoord{
        qxd::world_cell_from_direction(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                                       std::sin(phi))};
  }
  c.at_text = tags.taken_at.value_or("");
  c.mode = "single";
  record.profile_name = tags.profile_name.value_or("");
  record.calibration_signature = tags.camera_calibration_signature.value_or("");
  record.xmp = tags.xmp;
  record.icc = tags.icc_profile;
  return record;
}

std::optional<qxd::SpectralResponse> read_spectral_response(std::string_view xmp) {
  auto grid = xmp_attribute(xmp, "ResponseGrid");
  if (!grid) return std::nullopt;
  const auto tokens = split_white_space(*grid);
  // The grid is start, step and sample count: "400 10 31" means 31 samples from 400 in steps of
  // 10.
  if (tokens.size() != 3) return std::nullopt;
  auto start = parse_f32(tokens[0]);
  auto step = parse_f32(tokens[1]);
  auto n = parse_count(tokens[2]);
  if (!start || !step || !n) return std::nullopt;

  auto text = xmp_attribute(xmp, "Response");
  if (!text) return std::nullopt;
  qxd::SpectralResponse response;
  NumberRows rows{.text = *text, .separator = ';'};
  while (true) {
    auto row = next_number_row(rows);
    // Three outcomes: an error rejects the whole response, an empty optional ends the loop, and a
    // row becomes one channel.
    if (!row) return std::nullopt;
    if (!*row) break;
    response.channels.push_back(std::move(**row));
  }
  // An empty "Response" still yields one empty row, which a count of 0 would match, so that count
  // is refused here.
  if (*n == 0 || response.channels.empty()) return std::nullopt;
  for (const auto& row : response.channels) {
    if (row.size() != *n) return std::nullopt;
  }
  response.start = *start;
  response.step = *step;
  response.prior = xmp_attribute(xmp, "ResponsePrior").value_or("");
  // The light is optional: a malformed one does not reject the response.
  if (auto light = xmp_attribute(xmp, "ResponseLight")) response.light = parse_hex32(*light);
  return response;
}

}  // namespace farnu
