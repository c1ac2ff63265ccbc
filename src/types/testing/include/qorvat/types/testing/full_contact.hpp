#pragma once
// A contact with every field the record writer can write, for tests and benchmarks.

#include "qorvat/types/contact.hpp"

namespace qorvat::types::testing {

// Every stored field set, lists of several entries included: ten fleet members, three
// deposits, Wi-Fi Direct credentials, a prior era and an IPv6 address.
Contact full_contact();

}  // namespace qorvat::types::testing
