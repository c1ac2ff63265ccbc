#pragma once
// Keys and modifiers as the widgets and the host see them: the window shell
// reports every key press and release as a KeyEvent.

#include <cstdint>
#include <optional>
#include <string>

namespace vimra::host {

// One flag per byte.
using Modifiers = std::uint32_t;
inline constexpr Modifiers kShift = 1u << 0;
inline constexpr Modifiers kControl = 1u << 8;
inline constexpr Modifiers kAlt = 1u << 16;
inline constexpr Modifiers kSuper = 1u << 24;
// Control or Super: the text widgets' command modifier.
inline constexpr Modifiers kCommand = kControl | kSuper;

// What on_click and on_key answer.
inline constexpr std::uint8_t kUsed = 0;
inline constexpr std::uint8_t kDeclined = 1;

// Codes of the named keys; other codes reach only the application.
enum class NamedKey : std::uint8_t {
  enter = 0,
  escape = 1,
  backspace = 2,
  tab = 3,
  del = 4,
  arrow_left = 5,
  arrow_right = 6,
  arrow_up = 7,
  arrow_down = 8,
  home = 9,
  end = 10,
  page_up = 11,
  page_down = 12,
  space = 13,
  shift = 14,
  control = 15,
  alt = 16,
  super_key = 17,
};

// One key press or release as the window shell reports it.
struct KeyEvent {
  enum class Kind : std::uint8_t {
    named,      // `code` holds the key's one-byte code
    character,  // `characters` holds what the key carries, as UTF-8
    other,      // a key no widget handles
  };

  Kind kind = Kind::other;
  std::uint8_t code = 0;
  std::string characters;
  // What the key types: a character key's characters, a space for the space bar.
  std::optional<std::string> text;
  bool released = false;
  // Held down long enough that the system repeats it.
  bool repeat = false;

  // A named key; Space carries the text " ".
  static KeyEvent named(NamedKey key, bool released = false);
  static KeyEvent named_code(std::uint8_t code, bool released = false);
  // A character key typing its own characters.
  static KeyEvent character(std::string characters, bool released = false);

  bool is_named() const noexcept { return kind == Kind::named; }
  bool is(NamedKey key) const noexcept {
    return kind == Kind::named && code == static_cast<std::uint8_t>(key);
  }
};

}  // namespace vimra::host
