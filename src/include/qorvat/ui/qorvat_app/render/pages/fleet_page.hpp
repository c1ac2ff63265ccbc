#pragma once
// The Fleet page of the Settings screen: the devices of this identity with
// their state, signature schemes, build and row buttons, the departure a
// device asked for, and the "Add device" button; with the texts it derives.

#include <cstdint>
#include <string>
#include <string_view>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/host/app.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// Row actions: slot + row for rows 0 to 7 of the page's block.
inline constexpr vimra::host::HitId kFleetAddDeviceSlot = 0;
inline constexpr vimra::host::HitId kFleetBridgeSlot = 8;
inline constexpr vimra::host::HitId kFleetNameSlot = 16;
inline constexpr vimra::host::HitId kFleetReleaseSlot = 24;
inline constexpr vimra::host::HitId kFleetRevokeSlot = 32;
inline constexpr vimra::host::HitId kFleetReinstateSlot = 40;
inline constexpr vimra::host::HitId kFleetDepartureSlot = 48;
inline constexpr vimra::host::HitId kFleetRenameSlot = 56;
// Rows from this one on carry no ids.
inline constexpr std::size_t kFleetRowsWithIds = 8;

// A device's build line: when the second word is "v" and three decimal numbers
// (each may start with "+", each fits 32 bits) joined by dots, "v" with the
// version as the interface writes it, then what follows that word; otherwise
// the text unchanged.
std::string fleet_build_line(std::string_view build);

// The pre stage's step: the Fleet page's view while that page shows.
void prepare_fleet_page(QorvatApp& app, const vimra::host::HostCtx& ctx);

PageExtent draw_fleet_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                           vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
