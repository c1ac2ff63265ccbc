#include "qorvat/app/fleet/device_lock_worker.hpp"

#include <expected>
#include <string>
#include <string_view>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qxd/section.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_extend.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

std::expected<void, std::string> record_worker_lock(const DeviceLockJob& job, std::string_view name) {
  qxd::QxdSection section{std::string(name)};
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(job.hp.begin(), job.hp.end())));
  section.add_value("ld", qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(job.device.begin(), job.device.end())));
  auto reply = ::zemk::send_device_signed_request(job.endpoint, *job.keys, std::move(section), name, *job.clock);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (auto refusal = service_client::read_zemk_reply(reply->body, job.endpoint.service_key)) {
    return std::unexpected("zemk " + std::string(name) + " " + refusal->reason + ": " + refusal->detail);
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected("ZEMK transport " + std::to_string(reply->status));
  }
  return {};
}

}  // namespace

void device_lock_push_worker(DeviceLockJob job) {
  const std::string who = base::to_hex(base::ByteView(job.device).first(4));
  const auto line = [&](std::string_view format, const std::expected<void, std::string>& outcome) {
    if (outcome) {
      logging::log_record(logging::Level::info, format, {LogValue::of_text(who)});
    } else {
      logging::log_record(logging::Level::info, format, {LogValue::of_text(who), LogValue::of_text(outcome.error())});
    }
  };
  std::expected<void, std::string> worker = std::unexpected(std::string("this device holds no signing keys"));
  if (job.keys) worker = record_worker_lock(job, job.lock ? "device_lock" : "device_unlock");
  if (job.lock) {
    line(worker ? "FLEET: worker lock recorded for {} \u2014 brick now survives a wipe"
                : "FLEET: worker lock push failed for {} ({}) \u2014 will re-drive on next attest",
         worker);
  } else {
    line(worker ? "FLEET: worker lock cleared for {} \u2014 the device can announce again"
                : "FLEET: worker unlock push failed for {} ({}) \u2014 will re-drive on next attest",
         worker);
  }
  std::expected<void, std::string> chain = std::unexpected(std::string("this device holds no signing keys"));
  if (job.keys) chain = ::zemk::set_fleet_lock(job.endpoint, *job.keys, job.hp, job.device, job.lock, *job.clock);
  if (job.lock) {
    line(chain ? "FLEET: chain lock recorded for {} \u2014 it no longer holds the floor"
               : "FLEET: chain lock failed for {} ({}) \u2014 will re-drive on next attest",
         chain);
  } else {
    line(chain ? "FLEET: chain lock cleared for {}"
               : "FLEET: chain unlock failed for {} ({}) \u2014 will re-drive on next attest",
         chain);
  }
  base::wipe(job.secret.span());
}

}  // namespace qorvat::app::sync
