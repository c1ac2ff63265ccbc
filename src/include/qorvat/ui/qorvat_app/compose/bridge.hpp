#pragma once
// The command bridge's client end: the conversation with a sibling device
// used as its terminal, opened afresh from the Fleet page, and the Stop that
// interrupts, terminates, then kills the running command and finally frees the
// prompt here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qorvat::ui {

class QorvatApp;

// The signal each Stop press sends to the command in flight: interrupt,
// terminate, kill.
inline constexpr std::array<std::uint64_t, 3> kStopSignals = {2, 15, 9};

// Opens the conversation of the sibling contact whose device key is `device`,
// its transcript emptied (the rows are not kept in memory), our lane of the
// friendship rotated when it holds frames still in flight, the unread count
// cleared and the focus let go. Without such a contact the notice says the
// device is not bound in yet.
void open_bridge_conversation(QorvatApp& app, const std::array<std::uint8_t, 32>& device);

// One press of Stop for the command in flight in the contact's conversation
// (none: nothing happens): presses on one command send 2, 15, then 9; the
// third also makes the command's output final here with the release line.
void bridge_stop_pressed(QorvatApp& app, std::size_t contact);

}  // namespace qorvat::ui
