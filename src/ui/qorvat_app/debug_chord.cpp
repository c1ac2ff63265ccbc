/*
 * Turns a debug key into a switched setting, a forced repaint or a wipe of local state.
 * debug_chord passes the key to apply_debug_chord, whose answer has three meanings: no value for a
 * key it does not know, an empty string for one handled without a log line, and text to be logged.
 * Settings live in the host's debug switches, and the hitmask view also in the app. The "x" key
 * only raises flags; the wipe itself is wipe_and_leave, which has to run after the close path.
 */
#include "qorvat/ui/qorvat_app/debug_chord.hpp"

#include <chrono>
#include <cstdio>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/lifecycle/local_files.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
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

// The chrome's tracked planes, the first `count` of them, are painted afresh.
void dirty_planes(QorvatApp& app, std::size_t first, std::size_t count) {
  if (!app.chrome) return;
  // Stops at the planes that exist: asked for two from 0 with one plane present, it marks that
  // one.
  for (std::size_t i = first; i < app.chrome->planes.size() && i < first + count; ++i) app.chrome->planes[i].dirty = true;
}

// The seed of a new palette: the wall clock's nanoseconds since the epoch, 1
// before it.
std::uint32_t palette_seed(base::Clock& clock) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wall_now().time_since_epoch()).count();
  // The cast keeps the low 32 bits, the part that changes fastest.
  return nanos < 0 ? 1u : static_cast<std::uint32_t>(nanos);
}

// This device's binding to its identity, kept in the device vault.
void forget_binding_marker(AppState& app) {
  network::clear_device_binding(app.services->device_vault());
}

// "n": the vault files go and what was read from them with them; the session stays.
std::string nuke_keeping_session(AppState& app) {
  const std::uint64_t count = nuke_vault_files("[]n");
  app.contacts.clear();
  app.friendships.clear();
  const services::DeviceTables& tables = app.services->device_tables();
  tables.known_devices->replace({});
  tables.siblings->replace({});
  {
    // The map is emptied under its own lock, as it is shared through the device tables.
    std::lock_guard lock(tables.pong_seal_keys->mu);
    tables.pong_seal_keys->map.clear();
  }
  // The key is wiped as the slot lets it go.
  app.add_secret_slot.reset();
  return base::format("[]n nuked {} vault file(s); session kept (still attested)", count);
}

}  // namespace

std::vector<std::uint32_t> hitmask_colour_table(std::uint32_t seed) {
  // Xorshift never leaves zero, so the lowest bit is forced on. Seeds 6 and 7 therefore give the
  // same table.
  std::uint32_t x = seed | 1u;
  const auto step = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  std::vector<std::uint32_t> out;
  out.reserve(256);
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t s1 = step(), s2 = step(), s3 = step();
    // Each of the three draws gives its bits 16 to 23 to one byte of the colour. Inverting turns
    // the empty top byte into 0xFF: draws giving 0x12, 0x34 and 0x56 make 0x123456, stored as
    // 0xFFEDCBA9.
    out.push_back(~(((s2 >> 8) & 0xFF00u) | (s1 & 0xFF0000u) | ((s3 >> 16) & 0xFFu)));
  }
  return out;
}

std::uint64_t nuke_vault_files(std::string_view label) {
  // One count runs through both folders, so the answer is their total.
  std::uint64_t count = 0;
  clean_local_files(label, config_folder(), count);
  clean_local_files(label, data_folder(), count);
  return count;
}

void wipe_and_leave(AppState& app) {
  const std::uint64_t count = nuke_vault_files("[]x");
  if (app.session_file.forget) app.session_file.forget();
  forget_binding_marker(app);
  // The log is cleared after the other steps, so what they logged goes too; the summary is written
  // to stderr instead.
  logging::clear_log();
  std::fputs(base::format("\n[]x nuked {} vault file(s) + de-attested + cleared device binding + wiped logs; exiting "
                          "for a clean relaunch\n",
                          count)
                 .c_str(),
             stderr);
  std::fflush(stderr);
}

std::optional<std::string> apply_debug_chord(QorvatApp& app, char32_t key, base::Clock& clock) {
  switch (key) {
    case U'h': {
      app.hitmask_view = !app.hitmask_view;
      vimra::host::set_debug_switch(DebugSwitch::hitmask, app.hitmask_view ? 1 : 0);
      // Seeded anew each time the view is turned on, so the colours differ between showings.
      if (app.hitmask_view) app.hitmask_colours = hitmask_colour_table(palette_seed(clock));
      return base::format("[]h hitmask = {}", on_off(app.hitmask_view));
    }
    case U'p': return flip(DebugSwitch::skip_premult, "p skip-premult");
    case U'a': {
      static constexpr const char* kNames[] = {"off", "grayscale", "force-opaque"};
      // Steps 0, 1, 2 and back to 0; the remainder also keeps the index inside kNames.
      const std::uint8_t v = static_cast<std::uint8_t>((vimra::host::debug_switch(DebugSwitch::show_alpha) + 1) % 3);
      vimra::host::set_debug_switch(DebugSwitch::show_alpha, v);
      return base::format("[]a show-alpha = {} ({})", unsigned{v}, kNames[v]);
    }
    case U'c':
      // The plane is marked so that it is painted again under the new setting.
      dirty_planes(app, 1, 1);
      return flip(DebugSwitch::skip_chrome, "c skip-chrome");
    case U'l':
      dirty_planes(app, 1, 1);
      return flip(DebugSwitch::skip_controls, "l skip-controls");
    case U'f': return flip(DebugSwitch::fps_strip, "f fps-strip");
    case U'w': return flip(DebugSwitch::damage_outline, "w damage-outline");
    case U'd': return flip(DebugSwitch::screen_decay, "d screen-decay");
    case U'b': return flip(DebugSwitch::opaque_tint, "b opaque-scan tint");
    case U'r':
      dirty_planes(app, 0, 2);
      return std::string("[]r force-redraw");
    case U'n': return nuke_keeping_session(app);
    case U'u':
      deattest(app);
      show_launch(app, LaunchStatus::Idle);
      focus_launch_handle(app);
      return std::string("[]u de-attested; session cleared \u2014 re-type handle to re-attest");
    case U'x':
      // The close path runs first; the wipe follows it.
      app.wipe_after_close = true;
      app.quit_requested = true;
      app.quit_cause = "the [ ] x chord";
      // Empty but present: the key counts as handled and nothing is logged.
      return std::string();
    default: return std::nullopt;
  }
}

bool debug_chord(QorvatApp& app, char32_t key, base::Clock& clock) {
  const std::optional<std::string> line = apply_debug_chord(app, key, clock);
  if (!line) return false;
  if (!line->empty()) logging::log_info(*line);
  return true;
}

}  // namespace qorvat::ui
