#pragma once
// Routes SDL's own log output into the library log (target "sdl").

namespace vimra {

// Replaces SDL's output function; safe to call more than once.
void route_sdl_log() noexcept;

}  // namespace vimra
