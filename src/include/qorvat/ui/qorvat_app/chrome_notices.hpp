#pragma once
// What the window shows about state owned elsewhere: the storage warnings
// raised from the storage flags, and the chrome's backdrop and accent that
// follow the open conversation's contact or the connected call.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::ui {

class QorvatApp;

// What the chrome was last set up for.
struct ChromeKey {
  std::array<std::uint8_t, 32> contact_id{};
  yelb::ContactListEntry entry;
  std::uint32_t colour = 0;
  bool has_avatar = false;
  bool lit = false;
  friend bool operator==(const ChromeKey&, const ChromeKey&) = default;
};

struct ChromeNoticeFields {
  std::optional<ChromeKey> chrome_key;
  bool chrome_for_contact = false;
  // The accent set for the connected call.
  std::optional<std::uint32_t> call_accent;
  // The call screen's add-handle entry is open.
  bool call_add_handle_open = false;
};

// RGB bytes as canvas pixels: alpha 0xFF above the complemented red, green and blue.
std::vector<std::uint32_t> rgb_to_canvas(base::ByteView rgb);

// On the tick: the storage warnings follow the persist-failing and lost-data flags.
void storage_notices(AppState& app, TickPass& pass);

// On the tick: the chrome's backdrop and accent follow the connected call, else the
// open conversation's contact, else the defaults; the contact's picture is
// converted only when what it depends on changed.
void chrome_backdrop(QorvatApp& app);

}  // namespace qorvat::ui
