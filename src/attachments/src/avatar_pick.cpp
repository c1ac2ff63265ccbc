/*
 * Takes a picked picture from file bytes to a published avatar: decode, show, encode, save in the
 * vault, upload, publish to the readers, and delete the slot under the old pin. One encoding
 * serves the vault, the upload and the publish. A failure up to and including the upload is logged
 * and ends the run, while a failed publish is only logged and the old slot is still dealt with.
 */
#include "qorvat/attachments/avatar_pick.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "qorvat/attachments/working_colour.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "qorvat/storage/scoped_publish.hpp"

namespace qorvat::attachments {

namespace {

void pick_log(std::string_view message, std::string value) {
  logging::log_record(logging::Level::info, message, {logging::LogValue::of_text(std::move(value))});
}
void pick_log(std::string_view message) { logging::log_record(logging::Level::info, message, {}); }

}  // namespace

void process_picked_avatar(const avatar::AvatarService& service, PickedAvatarJob job, yelb::DeviceVault& vault,
                           const std::function<void(base::Bytes)>& show) {
  auto samples = prepare_avatar_pixels(job.file);
  // Swapping with an empty buffer releases the file's memory now, which clear() would not promise;
  // only the decoded samples are needed from here on.
  base::Bytes().swap(job.file);
  if (!samples) return pick_log("avatar picker: decode failed: {}", samples.error());
  base::Bytes display(samples->size());
  std::transform(samples->begin(), samples->end(), display.begin(), display_byte);
  // Showing comes before the slow and fallible steps, so a later failure leaves the picked picture
  // on display.
  if (show) show(std::move(display));

  auto av1 = avatar::encode_av1_wh(*samples, kAvatarSide, kAvatarSide, avatar::kAvatarQuantizer);
  if (!av1) return pick_log("avatar picker: encode failed (display keeps the picked image this session): {}", av1.error());
  if (auto cached = avatar::cache_avatar_in_vault(*av1, job.identity_seed, vault, *service.clock); !cached) {
    return pick_log("avatar picker: save failed: {}", cached.error().text);
  }
  pick_log("avatar picker: encoded + saved");

  // All three optionals are dereferenced below, so this check must stay ahead of the upload and
  // everything after it.
  if (!job.device || !job.handle_proof || !job.new_pin) {
    return pick_log("avatar picker: skipping ZEMK upload \u2014 keypair / proof / pin unavailable");
  }
  const avatar::AvatarOwner owner{*job.device, job.identity_seed, *job.handle_proof};
  auto uploaded = avatar::upload_own_avatar(service, owner, *job.new_pin, job.name, vault);
  if (!uploaded) return pick_log("avatar picker: ZEMK upload failed: {}", uploaded.error());
  pick_log("avatar picker: ZEMK upload ok");

  if (job.readers.empty()) {
    pick_log("SCOPED: no readers yet (no fleet key, no egged friends) \u2014 slots follow the next publish");
  } else {
    const base::Bytes label = storage::avatar_scope_label(avatar::public_key_of_seed(job.identity_seed));
    const storage::ScopedContext context{service.endpoint, *job.device, *job.handle_proof, service.clock};
    auto published = storage::publish_scoped_content(*av1, job.readers, label, context);
    if (!published) pick_log("SCOPED: avatar publish failed: {}", published.error());
    else storage::record_scoped_publish(label, published->capsule.span(), vault);
  }

  // Reached only after a successful upload, so the old slot is not removed before its replacement
  // exists. Equal pins are skipped because the delete would name the pin just uploaded under.
  if (job.old_pin && !std::ranges::equal(*job.old_pin, *job.new_pin)) {
    auto deleted = avatar::delete_avatar_slot(service, job.device->ed25519(), job.identity_seed, *job.old_pin);
    if (deleted) pick_log("avatar picker: old wall slot deleted (pin rotated)");
    else pick_log("avatar picker: old slot delete failed (orphan blob remains): {}", deleted.error());
  }
}

}  // namespace qorvat::attachments
