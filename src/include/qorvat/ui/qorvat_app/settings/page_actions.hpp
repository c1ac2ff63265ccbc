#pragma once
// The Settings screen's tabs and the buttons of its pages (all but the Fleet
// and Security pages' own): what a tab change cancels and starts, and what
// each page slot does. Filled into the dispatcher's seams at init.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/settings/page_state.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// Tab `tab` of the tab list (14 with an identity, 3 without); other tabs do
// nothing and ask for no redraw.
void change_settings_tab(QorvatApp& app, std::size_t tab, vimra::host::HostCtx& ctx);

// Slot `slot` of the current page's block.
void press_page_slot(QorvatApp& app, std::size_t slot, vimra::host::HostCtx& ctx);

// The Language page's slot: the language of the slot becomes the interface
// language, "display.lang" and the widgets' texts; nothing for the one in use.
// Whether it changed.
bool choose_language(QorvatApp& app, std::size_t slot);

// The display base 10, 16 or 12 for every number shown, and "display.base";
// nothing when the current base (any value but 10 and 16 counts as 12) is it.
// Whether it changed.
bool choose_display_base(AppState& app, std::uint8_t base);

// Opens a web address: only http and https go to the browser, as one
// address; anything else, or a browser that will not open, is logged as
// unsupported.
void open_link(AppState& app, vimra::host::HostCtx& ctx, std::string_view address);

// The Vault page's list for `bin`: per contact, the bytes and rows of its
// conversation's plain rows in that bin, largest first, at most 12.
std::vector<VaultBinEntry> vault_bin_list(AppState& app, std::uint8_t bin);

// Fills the dispatcher's tab seam and the slots of the pages above.
void install_settings_actions(QorvatApp& app);

}  // namespace qorvat::ui
