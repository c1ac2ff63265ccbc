#pragma once
// The Wave page: the earpiece trim with its scale and the quieter and louder
// buttons, the learned microphone profiles with a "forget" each, the voice
// measurement's state with "measure now", what the last wave measured, and
// the wave switches. The page formats what the call engine and the settings
// hold; the texts it builds are offered on their own for the tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/audio_route.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The page's id offsets in its block; profile k's "forget" is kWaveForgetSlot + k.
inline constexpr vimra::host::HitId kWaveQuieterSlot = 0;
inline constexpr vimra::host::HitId kWaveLouderSlot = 1;
inline constexpr vimra::host::HitId kWaveMeasureSlot = 2;
inline constexpr vimra::host::HitId kWaveForgetSlot = 8;
inline constexpr std::size_t kWaveProfilesShown = 6;

// The trim in the status line: signed ("+3", "0", "−2") in bases 10 and 16,
// the arrow form ("↑3", "↓2") in dozenal.
std::string trim_text(std::int32_t trim);

// The rocker for a route gain in dB: round(1000 · 10^(g / 20)) at most 1000 as
// a share; "?" when the gain is unknown or not a number.
std::string rocker_text(std::optional<float> gain_db);

// "{mic}: voice {} · quiet {} · {} waves of evidence".
std::string mic_profile_line(const MicProfile& profile);

// What a finished measurement heard: the voice and the quiet from 600 voiced
// units on, else only the room.
std::string measure_result_line(const wave::VoiceMeasureResult& result);

// The bitrate a wave ended at: "plaid" for the top tier, else its kbps.
std::string end_tier_text(std::uint8_t tier);

// The last wave's paragraphs in order; a re-aim line is set smaller.
struct WaveLine {
  std::string text;
  bool reaim = false;
  friend bool operator==(const WaveLine&, const WaveLine&) = default;
};
std::vector<WaveLine> last_wave_lines(const wave::WaveSummary& summary);

// Draws the page into the area's column and returns its height.
PageExtent draw_wave_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
