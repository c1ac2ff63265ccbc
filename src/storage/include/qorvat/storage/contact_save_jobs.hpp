#pragma once
// The contact save jobs for the job workers. Each holds snapshots (deep copies)
// of contacts taken on the UI thread and a shared vault handle, writes each
// contact's whole record, then drops its snapshots (key material wiped) and
// the handle. Successes are silent; every failure is logged.

#include <functional>
#include <memory>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage {

// One contact, posted right after its blind-deposit flag was set. A failed write
// logs "CONTACT: state persist failed: {}" with the error's text.
std::move_only_function<void()> persist_contact_state(std::shared_ptr<yelb::DeviceVault> vault,
                                                      types::Contact snapshot);

// The contacts whose persist-pending flag was set, stored in list order; each
// failure logs "CONTACT: published-name persist failed: {}" and the rest go on.
std::move_only_function<void()> save_contact_worker(std::shared_ptr<yelb::DeviceVault> vault,
                                                    std::vector<types::Contact> snapshots);

}  // namespace qorvat::storage
