#pragma once
// SDL's keys as the toolkit's key events and the shell's modifier bits.

#include <SDL.h>

#include <cstdint>

#include "vimra/host/key_event.hpp"

namespace vimra::sdl {

// The key of `keycode`: a named key, a character key (keypad keys as the
// characters they stand for) or another key. No text yet.
host::KeyEvent key_event_of(SDL_Keycode keycode, bool released);

// Whether the key stands for a keypad character.
bool is_keypad_character(SDL_Keycode keycode) noexcept;

// The shell's modifier bits of SDL's modifier state.
std::uint32_t modifier_bits(Uint16 mod) noexcept;

}  // namespace vimra::sdl
