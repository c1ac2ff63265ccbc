#pragma once
// Booting a friend from the whole fleet: the contact, its ceremony records and
// its friendship's chains go from this device, the booted ledger keeps it out
// of every later merge, the siblings drop it through a roster tombstone and the
// cloud copy of the contact list is written again without it. Nothing is sent
// to the booted friend.

#include <cstdint>

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::devices {

// Boots the contact of the open conversation (nothing for a sibling or without
// an open conversation), then shows the Ready screen.
void boot_contact(QorvatApp& app);

}  // namespace qorvat::ui::devices
