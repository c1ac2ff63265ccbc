/*
 * Classifies an SDL keycode by two lookup tables and then a range test, in that order, to build
 * the toolkit's key event, and folds SDL's modifier state into the shell's bits. Nothing here
 * keeps state between calls. Key events with a name or a character leave with their text cleared,
 * because SDL reports typed text in a separate event that the caller joins to the key.
 */
#include "sdl/keys.hpp"

#include <string>

#include "text/utf8_text.hpp"
#include "vimra/window_shell.hpp"

namespace vimra::sdl {
namespace {

using host::KeyEvent;
using host::NamedKey;

std::optional<NamedKey> named_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return NamedKey::enter;
    case SDLK_ESCAPE: return NamedKey::escape;
    case SDLK_BACKSPACE: return NamedKey::backspace;
    case SDLK_TAB: return NamedKey::tab;
    case SDLK_DELETE: return NamedKey::del;
    case SDLK_LEFT: return NamedKey::arrow_left;
    case SDLK_RIGHT: return NamedKey::arrow_right;
    case SDLK_UP: return NamedKey::arrow_up;
    case SDLK_DOWN: return NamedKey::arrow_down;
    case SDLK_HOME: return NamedKey::home;
    case SDLK_END: return NamedKey::end;
    case SDLK_PAGEUP: return NamedKey::page_up;
    case SDLK_PAGEDOWN: return NamedKey::page_down;
    case SDLK_SPACE: return NamedKey::space;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return NamedKey::shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return NamedKey::control;
    case SDLK_LALT:
    case SDLK_RALT: return NamedKey::alt;
    case SDLK_LGUI:
    case SDLK_RGUI: return NamedKey::super_key;
    default: return std::nullopt;
  }
}

const char* keypad_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_KP_0: return "0";
    case SDLK_KP_1: return "1";
    case SDLK_KP_2: return "2";
    case SDLK_KP_3: return "3";
    case SDLK_KP_4: return "4";
    case SDLK_KP_5: return "5";
    case SDLK_KP_6: return "6";
    case SDLK_KP_7: return "7";
    case SDLK_KP_8: return "8";
    case SDLK_KP_9: return "9";
    case SDLK_KP_PLUS: return "+";
    case SDLK_KP_MINUS: return "-";
    case SDLK_KP_MULTIPLY: return "*";
    case SDLK_KP_DIVIDE: return "/";
    case SDLK_KP_PERIOD: return ".";
    case SDLK_KP_COMMA: return ",";
    case SDLK_KP_EQUALS: return "=";
    default: return nullptr;
  }
}

}  // namespace

bool is_keypad_character(SDL_Keycode keycode) noexcept { return keypad_of(keycode) != nullptr; }

KeyEvent key_event_of(SDL_Keycode k, bool released) {
  // Named keys must be tried first: space is 0x20 and would otherwise pass the printable test
  // below and become a character key.
  if (auto named = named_of(k)) {
    KeyEvent e = KeyEvent::named(*named, released);
    e.text.reset();
    return e;
  }
  // SDL's keypad codes have bit 30 set, so the printable test would reject them; only this table
  // turns them into characters.
  if (const char* kp = keypad_of(k)) {
    KeyEvent e = KeyEvent::character(kp, released);
    e.text.reset();
    return e;
  }
  // Printable keys carry their own character; SDL's other keys have bit 30 set.
  if (k >= 0x20 && k != 0x7F && (k & SDLK_SCANCODE_MASK) == 0 && k <= 0x10FFFF) {
    // The code is the character's code point: 0x61 gives "a", and 0xE9 gives the two bytes C3 A9.
    std::string character;
    text::append_utf8(character, static_cast<char32_t>(k));
    KeyEvent e = KeyEvent::character(character, released);
    e.text.reset();
    return e;
  }
  // Keys such as F1 (0x4000003A) end here, with only the release state filled in.
  KeyEvent e;
  e.released = released;
  return e;
}

std::uint32_t modifier_bits(Uint16 mod) noexcept {
  std::uint32_t bits = 0;
  // Each KMOD mask covers the left and right key, so either one sets the bit. Caps Lock and Num
  // Lock are left out.
  if (mod & KMOD_SHIFT) bits |= kShellShift;
  if (mod & KMOD_CTRL) bits |= kShellControl;
  if (mod & KMOD_ALT) bits |= kShellAlt;
  if (mod & KMOD_GUI) bits |= kShellSuper;
  return bits;
}

}  // namespace vimra::sdl
