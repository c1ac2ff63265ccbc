#pragma once
// What the Settings pages keep between presses: when the Dozenal page was
// entered and whether its answer shows, the Vault page's bin and list, and the
// Security and Fleet pages' arms that a tab change ends.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/driver/two_tap_arm.hpp"

namespace qorvat::ui {

using DeviceArm = TwoTapArm<std::array<std::uint8_t, 32>>;

// One conversation of the Vault page's list: whose it is, and the bytes and
// rows it holds in the chosen bin.
struct VaultBinEntry {
  std::string name;
  std::uint64_t bytes = 0;
  std::uint64_t rows = 0;
  friend bool operator==(const VaultBinEntry&, const VaultBinEntry&) = default;
};

inline constexpr std::uint8_t kVaultBins = 6;  // everything, waves, pictures, songs, files, kept

struct SettingsPageFields {
  // Orven ticks when the Dozenal page was last entered from another page.
  std::optional<std::int64_t> dozenal_opened_at;
  bool dozenal_answer_shown = false;
  std::uint8_t vault_bin = 0;
  std::vector<VaultBinEntry> vault_bin_rows;
  // The Security page's arms (the Fleet page's arms per device live with its rows).
  BoolArm self_revoke_armed;
  BoolArm sign_out_armed;
  BoolArm wipe_armed;
};

}  // namespace qorvat::ui
