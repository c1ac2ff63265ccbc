#pragma once
// A build's version as the interface writes it.

#include <string>

#include "qorvat/network/updates/update_config.hpp"

namespace qorvat::app {

// A version as the interface writes it ("118" for 0.118.0, "118.2" for 0.118.2):
// the minor number, the major before it unless 0, the patch after it unless 0,
// each in the display base. A version with a number past 32 bits is written
// unchanged ("1.4294967296.0").
std::string shown_version(const network::UpdateVersion& v);

}  // namespace qorvat::app
