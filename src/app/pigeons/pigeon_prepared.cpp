#include "qorvat/app/pigeons/pigeon_prepared.hpp"

#include <utility>

#include "logging/log.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/pigeons/pigeon_send.hpp"

namespace qorvat::app::sync {

using logging::LogValue;

bool announce_prepared_pigeon(AppState& app, PreparedPigeon pigeon) {
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < app.contacts.size() && !index; ++i) {
    if (app.contacts[i].id == pigeon.sibling) index = i;
  }
  if (!index) {
    logging::info("PIGEON: the sibling was removed before its drop was ready \u2014 not sent");
    return false;
  }
  if (!app.contacts[*index].pubkey) return false;
  const DeviceKey device = *app.contacts[*index].pubkey;
  const std::string name = pigeon.copy.name;
  const std::uint64_t size = pigeon.copy.size;

  // The announcement's row carries the file; what the user staged meanwhile stays staged.
  conversation::RowFile file;
  file.file_hash = pigeon.hash;
  file.file_size = size;
  file.file_name = name;
  std::optional<StagedAttachment> staged =
      std::exchange(app.staged_attachment, StagedAttachment{{}, std::nullopt, std::move(file)});
  (void)post_message(app, *index, name, false, conversation::kPigeonRef, 0);
  app.staged_attachment = std::move(staged);

  app.pigeon_progress.insert_or_assign(pigeon.hash,
                                       PigeonProgress{name, app.clock().monotonic_now(), device, 0, pigeon.chunks});
  logging::info("PIGEON: {} ({} bytes, {} chunk(s)) announced \u2014 the copy stays here until the host holds every chunk",
                {LogValue::of_text(name), LogValue::of_unsigned(size), LogValue::of_unsigned(pigeon.chunks)});
  pigeon.copy.sibling = device;
  app.outgoing_pigeons.insert_or_assign(pigeon.hash, std::move(pigeon.copy));
  send_pigeon_to_sibling(app, *index, pigeon.hash, std::nullopt);
  return true;
}

bool take_prepared_pigeons(AppState& app) {
  if (!app.worker_channels) return false;
  bool announced = false;
  while (auto p = app.worker_channels->sibling_drops.rx.try_recv()) {
    announced = announce_prepared_pigeon(app, std::move(*p)) || announced;
  }
  return announced;
}

}  // namespace qorvat::app::sync
