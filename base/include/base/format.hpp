#pragma once
// A small "{}" formatter: each "{}" takes the next argument, "{{" and "}}" are
// literal braces, surplus "{}" stay as written and surplus arguments are dropped.
// Arguments are anything with a to_text() overload below, or found by ADL.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

inline void to_text(std::string& out, std::string_view s) { out.append(s); }
inline void to_text(std::string& out, const char* s) { out.append(s ? s : "(null)"); }
inline void to_text(std::string& out, const std::string& s) { out.append(s); }
inline void to_text(std::string& out, char c) { out.push_back(c); }
inline void to_text(std::string& out, bool b) { out.append(b ? "true" : "false"); }

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
void to_text(std::string& out, T v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Shortest text that reads back to the same value.
template <class T>
  requires std::floating_point<T>
void to_text(std::string& out, T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

template <class E>
  requires std::is_enum_v<E>
void to_text(std::string& out, E v) {
  to_text(out, static_cast<std::underlying_type_t<E>>(v));
}

// A number written with a fixed count of decimals, correctly rounded, optionally
// with a "+" before values that are not negative and right-aligned in `width`
// characters: Fixed{2.5, 3} is "2.500", Fixed{0.5, 2, true} "+0.50".
struct Fixed {
  double value = 0.0;
  int decimals = 0;
  bool plus = false;
  int width = 0;
};
void to_text(std::string& out, const Fixed& f);

namespace detail {

// Appends `fmt` up to the next "{}" (unescaping braces); returns the rest after it,
// or an empty view with found=false when there is none.
std::string_view append_until_placeholder(std::string& out, std::string_view fmt, bool& found);

inline void format_into(std::string& out, std::string_view fmt) {
  bool found = false;
  while (!fmt.empty()) {
    fmt = append_until_placeholder(out, fmt, found);
    if (found) out.append("{}");
  }
}

template <class A, class... Rest>
void format_into(std::string& out, std::string_view fmt, const A& a, const Rest&... rest) {
  bool found = false;
  fmt = append_until_placeholder(out, fmt, found);
  if (!found) return;
  to_text(out, a);
  format_into(out, fmt, rest...);
}

}  // namespace detail

template <class... A>
std::string format(std::string_view fmt, const A&... args) {
  std::string out;
  out.reserve(fmt.size() + 16 * sizeof...(A));
  detail::format_into(out, fmt, args...);
  return out;
}

}  // namespace base
