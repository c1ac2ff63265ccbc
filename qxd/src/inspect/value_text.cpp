/*
 * Renders a value as coloured report text, appended to the caller's string. append_inspected_value
 * chooses the form by kind: numbers and names go through small piece helpers that write a coloured
 * marker and a payload between ⦉ and ⦊, while times, tensors, opcodes and addresses have builders
 * of their own. Byte-shaped kinds without a case share one path, and what is left falls back to
 * the debug text. Times are shown in the local zone of the process, so the same value can read
 * differently on two machines.
 */
#include "qxd/inspect/value_text.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <type_traits>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/inspect/hex_dump.hpp"
#include "qxd/inspect/opcodes.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/reader.hpp"

namespace qxd {
namespace {



// Marker, digit, "⦉", payload (white), "⦊".
void append_piece(std::string& out, std::string_view marker, Rgb marker_colour, std::string_view digit,
                  std::string_view payload) {
  append_styled_rgb(out, marker, marker_colour);
  append_rgb_text(out, digit, palette::bracket());
  append_value_open(out);
  append_white(out, payload);
  append_value_close(out);
}

// The digit after the marker comes from the size of n, not from the kind: marker "d" with n = 300
// gives d4⦉300⦊.
void append_counted_piece(std::string& out, std::string_view marker, Rgb colour, std::uint64_t n) {
  const char digit = width_digit(n);
  append_piece(out, marker, colour, std::string_view(&digit, 1), base::format("{}", n));
}

// Marker, "⦉", a plain payload, "⦊": the network and address kinds.
void append_plain_piece(std::string& out, std::string_view marker, std::string_view payload) {
  append_styled_rgb(out, marker, palette::marker());
  append_value_open(out);
  out += payload;
  append_value_close(out);
}

// The scheme number is an index into the table, so the order of the names matters: 0 is https and
// 8 is wss. A larger number gives an empty view, which the caller takes as "no name".
std::string_view scheme_name(std::uint8_t scheme) {
  static constexpr std::string_view kNames[] = {"https", "http", "ftp", "sftp", "ssh", "ntp", "smtp", "ws", "wss"};
  return scheme < std::size(kNames) ? kNames[scheme] : std::string_view();
}

template <class F>
std::string fixed_float(F v, int digits) {
  // NaN and the infinities are named here, so only finite values reach to_chars.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The largest finite double has 309 digits before the point; with a sign, the point and the 10
  // decimals asked for at most, that is 321 characters, so the conversion fits.
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, digits);
  return std::string(text, r.ptr);
}

std::string address_text(const WaAddress& a) {
  std::string out;
  const auto add = [&](std::string_view part) {
    // The separator depends on what is already written, so absent parts leave no stray comma, even
    // when the first ones are missing.
    if (!out.empty()) out += ", ";
    append_printable(out, part, false);
  };
  for (const auto* part : {&a.line1, &a.line2, &a.city, &a.region, &a.postal_code}) {
    if (*part) add(**part);
  }
  if (a.country) {
    // The country code is a bare pair of bytes without a terminator, hence the explicit length. It
    // is left out when the two bytes are not valid UTF-8.
    const std::string_view code(reinterpret_cast<const char*>(a.country->data()), 2);
    if (is_valid_utf8(code)) add(code);
  }
  return out;
}

std::string ip_text(int family, const std::uint8_t* bytes) {
  // INET6_ADDRSTRLEN counts the terminator and is larger than the longest IPv4 text, so one buffer
  // serves both families. The caller must pass 4 bytes for AF_INET and 16 for AF_INET6, as
  // inet_ntop gets no length for them.
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(family, bytes, text, sizeof text) == nullptr) return {};
  return text;
}

// Writes the rank, the element marker, each dimension, the leading elements and a readable
// summary. Shape {2, 3} holding 1 to 6 gives t3⦉2⦊u3 3⦉2⦊3⦉3⦊ [1,2,3,4,5,6] 2×3 u8 tensor, colours
// aside.
void append_tensor_u8(std::string& out, const Tensor& t) {
  // std::get throws when the tensor holds another element type, so this works for u8 tensors only.
  const auto& elements = std::get<std::vector<std::uint8_t>>(t.data());
  append_styled_rgb(out, "t", palette::data());
  append_rgb_text(out, "3", palette::bracket());
  append_value_open(out);
  append_white(out, base::format("{}", t.shape().size()));
  append_value_close(out);
  append_styled_rgb(out, "u3", palette::marker());
  out += ' ';
  // Filled in the same loop that writes the dimensions, and used only at the end for the summary.
  std::string dims;
  for (const std::uint64_t d : t.shape()) {
    append_rgb_text(out, "3", palette::bracket());
    append_value_open(out);
    append_white(out, base::format("{}", d));
    append_value_close(out);
    if (!dims.empty()) dims += "\u00D7";
    dims += base::format("{}", d);
  }
  out += ' ';
  append_rgb_text(out, "[", palette::bracket());
  std::string shown;
  // At most 32 elements are listed, which bounds the length for large tensors; the ",..." below
  // marks that some were left out.
  const std::size_t n = std::min<std::size_t>(elements.size(), 32);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) shown += ',';
    shown += base::format("{}", elements[i]);
  }
  append_white(out, shown);
  if (elements.size() > 32) append_rgb_text(out, ",...", palette::bracket());
  append_rgb_text(out, "]", palette::bracket());
  out += ' ';
  append_rgb_text(out, dims + " u8 tensor", palette::label());
}

void append_opcode(std::string& out, const Opcode& op) {
  append_rgb_text(out, "{", palette::bracket());
  const char first = static_cast<char>(op.first), second = static_cast<char>(op.second);
  // The two opcode bytes can hold any value, so each goes through printable before it is written.
  append_styled_rgb(out, printable(std::string_view(&first, 1), false), palette::marker());
  append_styled_rgb(out, printable(std::string_view(&second, 1), false), palette::marker());
  append_rgb_text(out, "}", palette::bracket());
  if (const auto name = opcode_name(op.first, op.second)) {
    out += ' ';
    append_styled_rgb(out, *name, palette::label());
  }
}

std::string_view time_marker(OrvenTime::Backing b) {
  switch (b) {
    case OrvenTime::Backing::e5: return "e5";
    case OrvenTime::Backing::e6: return "e6";
    case OrvenTime::Backing::e7: return "e7";
    case OrvenTime::Backing::f5: return "ef5";
    case OrvenTime::Backing::f6: return "ef6";
  }
  return "e";
}

// Stands in for a time that has no calendar date: the backing's marker and its raw number, such as
// e5{42}.
std::string time_fallback(const OrvenTime& t) {
  std::string out(time_marker(t.backing()));
  out += '{';
  switch (t.backing()) {
    case OrvenTime::Backing::e5: out += base::format("{}", t.as_e5()); break;
    case OrvenTime::Backing::e6: out += base::format("{}", t.as_e6()); break;
    // These ticks go through append_decimal, which writes 128-bit integers.
    case OrvenTime::Backing::e7: append_decimal(out, t.as_e7()); break;
    case OrvenTime::Backing::f5: append_debug_float(out, t.as_f5()); break;
    case OrvenTime::Backing::f6: append_debug_float(out, t.as_f6()); break;
  }
  out += '}';
  return out;
}

// The milliseconds of the calendar time itself, so they never disagree with its
// whole seconds.
std::uint32_t milliseconds_of(const DateTime& utc) { return utc.nanosecond / 1'000'000 % 1000; }

// Calendar date of a count of days since 1970-01-01 (proleptic Gregorian).
void date_of_day_number(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  // Moves day 0 to 0000-03-01. With years that start in March the leap day is the last day of a
  // year, so month lengths need no leap-year case.
  z += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative values are
  // shifted first to round down, which keeps doe within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March = 0. Day number 0 gives era 4, doe 135080, yoe 369, doy 306 and mp
  // 10, which is 1970-01-01.
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began before them, so they need one
  // year more.
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Inverse of date_of_day_number, with the same March-based years and 400-year eras: 1970-01-01
// gives 4 * 146097 + 135080 - 719468 = 0. The two must keep the same constants, since
// orven_time_text goes through both to move a date.
std::int64_t day_number_of_date(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// The digit is the base-2 logarithm of the smallest width in bits that holds n: 3 for 8 bits up to
// 6 for 64. So 255 gives '3' and 256 gives '4'.
char width_digit(std::uint64_t n) {
  if (n < 256) return '3';
  if (n < 65536) return '4';
  if (n < 4294967296ull) return '5';
  return '6';
}

// Seconds to add to UTC, positive east of Greenwich. The offset is looked up for the given
// instant, so daylight saving time counts when it applied then. If the conversion fails the result
// is 0 and the time reads as UTC.
std::int64_t local_utc_offset(std::int64_t unix_seconds) {
  const auto when = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

std::string orven_time_text(const OrvenTime& time) {
  const std::optional<DateTime> utc = time.to_datetime_opt();
  // Without a calendar date there is nothing to shift or format, so the raw number is shown.
  if (!utc) return time_fallback(time);
  std::int64_t year = utc->year;
  unsigned month = utc->month, day = utc->day;
  std::int64_t second_of_day = std::int64_t{utc->hour} * 3600 + utc->minute * 60 + utc->second;
  second_of_day += local_utc_offset(utc->unix_seconds);
  if (second_of_day < 0 || second_of_day >= 86400) {
    // Whole days to move, rounded down in both directions. At 01:00 UTC with an offset of -18000
    // the sum is -14400, the shift is -1 and the new second of day is 72000, or 20:00 on the day
    // before.
    const std::int64_t shift = second_of_day < 0 ? -((-second_of_day + 86399) / 86400) : second_of_day / 86400;
    second_of_day -= shift * 86400;
    // Going through a day number lets the shift cross month and year ends. The first argument is
    // computed before the call writes to year, month and day, so reusing them is fine.
    date_of_day_number(day_number_of_date(year, month, day) + shift, year, month, day);
  }
  static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string_view month_name = month >= 1 && month <= 12 ? kMonths[month - 1] : "UNK";
  std::int64_t hour = second_of_day / 3600;
  // Must be chosen before the hour is changed to the 12-hour form: 13 becomes 1 below and would
  // then count as AM. Hour 0 reads 12 AM and hour 12 reads 12 PM.
  const std::string_view half = hour < 12 ? "AM" : "PM";
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  char clock[96];
  std::snprintf(clock, sizeof clock, "-%02u %lld:%02lld:%02lld.%03u ", day, static_cast<long long>(hour),
                static_cast<long long>(second_of_day / 60 % 60), static_cast<long long>(second_of_day % 60),
                static_cast<unsigned>(milliseconds_of(*utc)));
  // The clock text brings its own leading dash and trailing space, so midnight at the start of
  // 1970 reads 1970-JAN-01 12:00:00.000 AM.
  return base::format("{}-{}{}{}", year, month_name, std::string_view(clock), half);
}

std::string escape_text(std::string_view text) {
  // Also keeps the percentage below from dividing by zero.
  if (text.empty()) return {};
  std::size_t controls = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Tab, newline and carriage return do not count as signs of binary data, because they are
    // common in text and are escaped below.
    if ((c < 32 && c != 9 && c != 10 && c != 13) || c == 127) ++controls;
  }
  // U+FFFD marks text that was already decoded with losses, so one is enough to show hex.
  // Otherwise more than 15 percent control characters are needed, in whole percents: 3 of 20 stays
  // text, 4 of 20 becomes hex.
  if (text.find("\xEF\xBF\xBD") != std::string_view::npos || controls * 100 / text.size() > 15) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = base::format("<{} bytes binary> ", text.size());
    for (const char ch : text.substr(0, 64)) {
      const auto c = static_cast<unsigned char>(ch);
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
    if (text.size() > 64) out += "\u2026";
    return out;
  }
  std::string escaped;
  escaped.reserve(text.size() + 8);
  std::size_t run = 0;  // start of the characters not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* replacement = nullptr;
    switch (text[i]) {
      case '\\': replacement = "\\\\"; break;
      case '\n': replacement = "\\n"; break;
      case '\r': replacement = "\\r"; break;
      case '\t': replacement = "\\t"; break;
      // This continues the for loop, not the switch, so the code below runs only with a
      // replacement set.
      default: continue;
    }
    // Text is handed over in runs, cut only at ASCII characters, so a multi-byte UTF-8 character
    // is never split between two calls. For a, tab, b the writes are "a", "\t" as two characters,
    // then "b" after the loop.
    append_printable(escaped, text.substr(run, i - run), false);
    escaped += replacement;
    run = i + 1;
  }
  append_printable(escaped, text.substr(run), false);
  return escaped;
}

void append_identifier(std::string& out, std::string_view name) {
  // The count is the byte length of the raw name, not of what printable makes of it.
  append_counted_piece(out, "d", palette::name(), name.size());
  append_bold_white(out, printable(name));
}

// Each case asks for the payload type its kind stores and uses the result without a test, so a new
// case must name exactly that type. A case returns when done; only kinds without one reach the
// code after the switch.
void append_inspected_value(std::string& out, const QxdType& v) {
  const Kind k = v.kind();
  const std::string_view marker = kind_info(k).marker;
  switch (k) {
    case Kind::d: append_identifier(out, *v.text_payload()); return;
    case Kind::x: {
      const std::string& text = *v.text_payload();
      append_counted_piece(out, "x", palette::name(), text.size());
      out += '"';
      append_white(out, escape_text(text));
      out += '"';
      return;
    }
    case Kind::a: {
      const std::string& text = *v.text_payload();
      append_counted_piece(out, "a", palette::name(), text.size());
      append_white(out, printable(text));
      return;
    }
    case Kind::o: case Kind::n: case Kind::z: case Kind::y:
      append_counted_piece(out, marker, palette::marker(), *v.get_if<std::uint64_t>());
      return;
    case Kind::b: case Kind::l: case Kind::u:
      append_counted_piece(out, marker, palette::marker(), v.get_if<Counted>()->value);
      return;
    case Kind::u0: append_piece(out, "u", palette::marker(), "0", *v.get_if<bool>() ? "1" : "0"); return;
    case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      // For fixed-width kinds the digit is the marker without its first letter, so a small number
      // in a wide kind still shows the kind's own width.
      append_piece(out, "u", palette::marker(), marker.substr(1), base::format("{}", *v.get_if<std::uint64_t>()));
      return;
    case Kind::u7: append_piece(out, "u", palette::marker(), "7", to_decimal(*v.get_if<u128>())); return;
    case Kind::i: {
      const std::int64_t n = *v.get_if<std::int64_t>();
      // Negated as unsigned, because the lowest int64 has no positive counterpart. The digit
      // follows the magnitude: -200 shows i3 and -300 shows i4.
      const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
      const char digit = width_digit(magnitude);
      append_piece(out, "i", palette::signed_number(), std::string_view(&digit, 1), base::format("{}", n));
      return;
    }
    case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      append_piece(out, "i", palette::signed_number(), marker.substr(1),
                   base::format("{}", *v.get_if<std::int64_t>()));
      return;
    case Kind::i7: append_piece(out, "i", palette::signed_number(), "7", to_decimal(*v.get_if<i128>())); return;
    case Kind::f5: append_piece(out, "f", palette::float_number(), "5", fixed_float(*v.get_if<float>(), 6)); return;
    case Kind::f6: append_piece(out, "f", palette::float_number(), "6", fixed_float(*v.get_if<double>(), 10)); return;
    case Kind::e: {
      const OrvenTime& t = *v.get_if<OrvenTime>();
      append_styled_rgb(out, time_marker(t.backing()), palette::time());
      append_value_open(out);
      append_white(out, orven_time_text(t));
      append_value_close(out);
      return;
    }
    case Kind::na: {
      const NetAddress& a = *v.get_if<NetAddress>();
      std::string text(scheme_name(a.scheme));
      // A scheme past the end of the table is shown by its number.
      if (text.empty()) text = base::format("{}", a.scheme);
      text += "://";
      append_printable(text, a.host, false);
      if (a.port) text += base::format(":{}", *a.port);
      append_plain_piece(out, "na", text);
      return;
    }
    case Kind::nh: case Kind::nu: case Kind::nn: append_plain_piece(out, marker, printable(*v.text_payload())); return;
    case Kind::ni: append_plain_piece(out, "ni", ip_text(AF_INET, v.get_if<Octets>()->bytes.data())); return;
    case Kind::nj: append_plain_piece(out, "nj", ip_text(AF_INET6, v.get_if<Octets>()->bytes.data())); return;
    case Kind::nc: case Kind::ns: {
      const TextNumber& t = *v.get_if<TextNumber>();
      append_plain_piece(out, marker, printable(t.text, false) + (k == Kind::nc ? "/" : ":") +
                                          base::format("{}", t.number));
      return;
    }
    case Kind::nm: {
      const auto& b = v.get_if<Octets>()->bytes;
      // Six pairs of hex digits, five colons and the terminator make 18.
      char text[18];
      std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
      append_plain_piece(out, "nm", text);
      return;
    }
    case Kind::np: append_plain_piece(out, "np", base::format("{}", *v.get_if<std::uint64_t>())); return;
    case Kind::wa: append_plain_piece(out, "wa", address_text(*v.get_if<WaAddress>())); return;
    case Kind::v: {
      const Wrapped& w = *v.get_if<Wrapped>();
      out += render_wrapped_data(w.algorithm, w.bytes);
      return;
    }
    case Kind::t_u3: append_tensor_u8(out, *v.get_if<Tensor>()); return;
    case Kind::op: append_opcode(out, *v.get_if<Opcode>()); return;
    default: break;
  }
  if (kind_shape(k) == Shape::bytes && k != Kind::gH) {
    const Bytes& bytes = *v.bytes_payload();
    // For secret kinds only the marker and the byte count are passed on, so their bytes cannot
    // appear in the report. A new secret kind must be known to is_secret_kind to get this
    // treatment.
    out += is_secret_kind(k) ? render_secret_value(marker, bytes.size()) : render_byte_value(marker, bytes);
    return;
  }
  append_printable(out, v.debug_string());
}

std::string inspect_value(const QxdType& value) {
  std::string out;
  append_inspected_value(out, value);
  return out;
}

}  // namespace qxd
