#pragma once
// The actions that move the user between screens: the back label, the window
// chrome's title, the Ready screen's pills and rows, the contact and molecule
// panels, the pairing words, the AddDevice screen and the Launch retry line;
// with the helpers the Escape key shares.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The back label (focus cleared first); false on the screens where it has no
// action (Launch, Ready, Searching, Connected), so the dispatch goes on.
bool press_back(QorvatApp& app, vimra::host::HostCtx& ctx);
// The chrome title control: the open contact's or molecule's panel, Settings
// on You from Ready, on About from Launch; false when it did nothing.
bool press_chrome_title(QorvatApp& app, vimra::host::HostCtx& ctx);
// The Ready screen's blocks: pills, molecule rows, contact rows; false when
// `hit` is none of them or names a row past its list.
bool press_ready(QorvatApp& app, vimra::host::HitId hit, vimra::host::HostCtx& ctx);
// The contact and molecule panels with their disarm rules; false when `hit`
// matched none of the panel's blocks (the disarm rules still applied).
bool press_contact_panel(QorvatApp& app, vimra::host::HitId hit, vimra::host::HostCtx& ctx);
bool press_molecule_panel(QorvatApp& app, vimra::host::HitId hit, vimra::host::HostCtx& ctx);
// The new device's pairing words: "copy words" and the two taps of "Start fresh".
void press_copy_words(QorvatApp& app, vimra::host::HostCtx& ctx);
void press_start_fresh(QorvatApp& app, vimra::host::HostCtx& ctx);
// The AddDevice screen's finish and its nearby row r (0 to 6).
void press_finish_add(QorvatApp& app, vimra::host::HostCtx& ctx);
void press_nearby_row(QorvatApp& app, std::size_t r, vimra::host::HostCtx& ctx);
// "Reinstated from another device? Tap to retry" on a revoked Launch screen.
void press_launch_retry(QorvatApp& app, vimra::host::HostCtx& ctx);

// Leaving the open conversation for Ready: the siblings hear that nothing has
// focus, the draft is stashed, a recording playback stops.
void leave_conversation_for_ready(QorvatApp& app);
// AddDevice back to the Fleet page; Settings back to Ready (or Launch
// without an identity); a panel back to its conversation.
void leave_add_device(QorvatApp& app);
void leave_settings(QorvatApp& app);
void leave_contact_panel(QorvatApp& app);
void leave_molecule_panel(QorvatApp& app);

// Opens contact i's conversation (the conversation screen with the header
// reset, read, pinged); false for an index past the contacts.
bool open_contact_conversation(QorvatApp& app, std::size_t contact);
// The open conversation keeps its scroll in a view entry of its own (made at
// offset 0 when missing).
void ensure_view(QorvatApp& app);
// The collapsing header as a newly opened conversation shows it.
void reset_conversation_header(QorvatApp& app);

// The contact's conversation is read: its unread count becomes 0 and is stored.
void mark_contact_read(AppState& app, std::size_t contact);
// The molecule's conversation exists (appended without rows when missing).
void ensure_molecule_conversation(AppState& app, std::size_t molecule);
// The molecule's conversation is read.
void mark_molecule_read(AppState& app, std::size_t molecule);
// The molecule's name: its title, else its fallback name; the group records
// carry neither yet, so it is empty.
std::string molecule_title(const AppState& app, std::size_t molecule);
// The molecule whose conversation is open; none when the open one is no molecule's.
std::optional<std::size_t> open_molecule_index(QorvatApp& app);
// Opens the conversation of the held molecule `m` on the Conversation screen,
// at its newest rows, and marks it read.
void open_molecule_conversation(QorvatApp& app, std::size_t m);
// The contacts that may be offered a bond into the molecule, in contact order:
// friends (no siblings) with a friendship and a chain, not members already.
std::vector<std::size_t> bind_candidates(AppState& app, std::size_t molecule);
// The name a contact is shown and logged by.
std::string contact_label(const AppState& app, std::size_t contact);

}  // namespace qorvat::ui
