#include "qorvat/network/blind/blind_jobs.hpp"

#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/types/contact_state.hpp"

namespace qorvat::network::blind {

namespace {

using logging::LogValue;

void log_info(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::info, message, values);
}

std::string short_hex(std::span<const std::uint8_t, 32> key) { return base::to_hex(base::ByteView(key).first(4)); }

// Sends the acknowledgement; a network thread that has gone is no failure here.
void send_ack(BlindStoreJob& job, base::Bytes frame) {
  if (!job.pt_send) return;
  status::PtSendRequest request;
  request.frame = std::move(frame);
  request.relay_keys = job.reply.relay_keys;
  request.addr = job.reply.addr;
  request.alt = job.reply.alt;
  request.recipient_key = job.reply.device_key;
  (void)job.pt_send->send(std::move(request));
}

void acknowledge(BlindStoreJob& job, base::Clock& clock) {
  if (auto stored = types::store_contact_state(job.contact, *job.vault); !stored) {
    log_info("BLIND: deposit persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    return;
  }
  auto ack = wire::build_blind_frame(wire::BlindKind::BlindAck, job.tok, job.rid, std::nullopt, std::nullopt,
                                     job.signer, clock);
  if (!ack) {
    log_info("BLIND: ack build failed: {}", {LogValue::of_text(ack.error())});
    return;
  }
  send_ack(job, std::move(*ack));
  log_info("BLIND: stored deposit from {} device {} \xE2\x80\x94 acked (disk-committed, off-thread)",
           {LogValue::of_text(short_hex(job.contact.identity_hash)), LogValue::of_text(short_hex(job.reply.device_key))});
}

}  // namespace

void blind_store_deposit(BlindStoreJob& job, base::Clock& clock) {
  if (job.vault) acknowledge(job, clock);
  job.contact = types::Contact{};
  job.vault.reset();
  base::wipe(job.signer.seed.span());
  job.signer.keys.reset();
  job.pt_send.reset();
}

void blind_mark_deposited(BlindMarkJob& job) {
  if (job.vault) {
    if (auto stored = types::store_contact_state(job.contact, *job.vault); !stored) {
      log_info("BLIND: deposited-flag persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    }
  }
  job.contact = types::Contact{};
  job.vault.reset();
}

}  // namespace qorvat::network::blind
