/*
 * Marks eligible friendships as due at the next fleet epoch and queues copies of them as one save.
 */
#include "qorvat/app/eras/heavy_weave_batch.hpp"

#include <string>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void arm_heavy_weave_batch(AppState& app, std::string_view reason) {
  // A seal at epoch 6 gives 7, no seal gives 1.
  const std::uint64_t target = app.fleet_epoch_seal ? app.fleet_epoch_seal->epoch + 1 : 1;
  std::vector<types::Contact> batch;
  for (types::Contact& c : app.contacts) {
    // With target 7, a due value of 5 is raised and 7 or 9 is kept, so a repeat at the same epoch
    // marks nothing.
    if (c.sibling || !c.consent || !c.friendship_id || c.locked_out || c.era_weave_due >= target) continue;
    c.era_weave_due = target;
    batch.push_back(types::clone_contact(c));
  }
  logging::info("ERA: heavy weave armed for {} friendship(s) at epoch \u2265 {} \u2014 {}",
                {logging::LogValue::of_unsigned(batch.size()), logging::LogValue::of_unsigned(target),
                 logging::LogValue::of_text(std::string(reason))});
  era::spawn_contacts_save(app, std::move(batch));
}

}  // namespace qorvat::app
