#pragma once
// One document value as the inspection report shows it: its marker, its width
// digit where the format has one and its payload between "⦉" and "⦊", each piece
// in its palette colour. Byte strings take the layouts of hex_dump.hpp, secrets
// show only their length; text taken from the document is made printable.
// Runs on the calling thread; nothing here fails.

#include <cstdint>
#include <string>
#include <string_view>

#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"

namespace qxd {

std::string inspect_value(const QxdType& value);
void append_inspected_value(std::string& out, const QxdType& value);

// An identifier as a `d` value shows: "d", its width digit, its length, then the
// name in bold white (field names and table-of-contents names use it too).
void append_identifier(std::string& out, std::string_view name);

// The secret kinds (ksx ... ksm), whose bytes a report never shows.
constexpr bool is_secret_kind(Kind k) { return k >= Kind::ksx && k <= Kind::ksm; }

// "3" below 256, "4" below 65,536, "5" below 2^32, "6" otherwise.
char width_digit(std::uint64_t n);

// "2026-DEC-12 2:05:09.042 PM" in the local time zone; "e6{ticks}" and the like
// when the time has no calendar date.
std::string orven_time_text(const OrvenTime& time);

// The local zone's offset from UTC, in seconds, at a Unix time (localtime_r's
// tm_gmtoff; 0 when the instant has no local time).
std::int64_t local_utc_offset(std::int64_t unix_seconds);

// A text in its printable form: mostly control bytes, or holding U+FFFD,
// "<N bytes binary> HEX…"; else backslash, line feed, carriage return and tab
// escaped as \\ \n \r \t, and every other control character as \xNN.
std::string escape_text(std::string_view text);

}  // namespace qxd
