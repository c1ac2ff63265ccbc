#include "qorvat/ui/qorvat_app/debug_chord.hpp"

#include <chrono>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/debug_switches.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::DebugSwitch;

std::string on_off(std::uint8_t v) { return v ? "true" : "false"; }

// Flips an on/off switch and answers its log line.
std::string flip(DebugSwitch s, const char* label) {
  const std::uint8_t v = vimra::host::debug_on(s) ? 0 : 1;
  vimra::host::set_debug_switch(s, v);
  return base::format("[]{} = {}", label, on_off(v));
}

}  // namespace

std::vector<std::uint32_t> hitmask_colour_table(std::uint32_t seed) {
  std::uint32_t x = seed | 1u;
  std::vector<std::uint32_t> out;
  out.reserve(256);
  for (int i = 0; i < 256; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.push_back(0xFF000000u | (x & 0xFFFFFFu));
  }
  return out;
}

std::optional<std::string> apply_debug_chord(QorvatApp& app, char32_t key, base::Clock& clock) {
  switch (key) {
    case U'h': {
      app.hitmask_view = !app.hitmask_view;
      vimra::host::set_debug_switch(DebugSwitch::hitmask, app.hitmask_view ? 1 : 0);
      if (app.hitmask_view) {
        const auto since = clock.wall_now().time_since_epoch();
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        app.hitmask_colours = hitmask_colour_table(static_cast<std::uint32_t>(nanos % 1'000'000'000));
      }
      return base::format("[]h hitmask = {}", on_off(app.hitmask_view));
    }
    case U'p': return flip(DebugSwitch::skip_premult, "p skip-premult");
    case U'a': {
      static constexpr const char* kNames[] = {"off", "grayscale", "force-opaque"};
      const std::uint8_t v = static_cast<std::uint8_t>((vimra::host::debug_switch(DebugSwitch::show_alpha) + 1) % 3);
      vimra::host::set_debug_switch(DebugSwitch::show_alpha, v);
      return base::format("[]a show-alpha = {} ({})", unsigned{v}, kNames[v]);
    }
    case U'c': return flip(DebugSwitch::skip_chrome, "c skip-chrome");
    case U'l': return flip(DebugSwitch::skip_controls, "l skip-controls");
    case U'f': return flip(DebugSwitch::fps_strip, "f fps-strip");
    case U'w': return flip(DebugSwitch::damage_outline, "w damage-outline");
    case U'd': return flip(DebugSwitch::screen_decay, "d screen-decay");
    case U'b': return flip(DebugSwitch::opaque_tint, "b opaque-scan tint");
    case U'r':
      if (app.chrome) {
        for (std::size_t i = 0; i < app.chrome->planes.size() && i < 2; ++i) app.chrome->planes[i].dirty = true;
      }
      return std::string("[]r force-redraw");
    default: return std::nullopt;
  }
}

bool debug_chord(QorvatApp& app, char32_t key, base::Clock& clock) {
  const std::optional<std::string> line = apply_debug_chord(app, key, clock);
  if (!line) return false;
  logging::log_info(*line);
  return true;
}

}  // namespace qorvat::ui
