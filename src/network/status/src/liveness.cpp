#include "qorvat/network/status/liveness.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/network/status/peer_frames.hpp"

namespace qorvat::network::status {

bool aged(base::Clock::Monotonic at, base::Clock::Monotonic now, std::chrono::seconds age) {
  return at <= now && std::chrono::duration_cast<std::chrono::seconds>(now - at) >= age;
}

base::Bytes record_probe_toward(const primitives::Ed25519KeyPair& identity, const Key32& own_key, const Key32& device,
                                const SocketAddr& target, base::Clock& clock, PunchRecords& punches) {
  SignedProbe probe = sign_probe_toward(identity, own_key, target, clock);
  punches.with([&](std::vector<PunchRecord>& records) {
    record_sent_probe(records, probe.hash, device, target, clock.monotonic_now());
  });
  return std::move(probe.datagram);
}

std::vector<Key32> liveness_pass(PendingPings& pending, PunchRecords& punches, PingFailures& timeout_counts,
                                 base::Clock::Monotonic now) {
  punches.with([&](std::vector<PunchRecord>& records) {
    std::erase_if(records, [&](const PunchRecord& r) { return aged(r.at, now, kPunchRecordLife); });
  });
  std::vector<Key32> offline;
  pending.with([&](std::vector<PendingPing>& pings) {
    timeout_counts.with([&](PingFailures::Counts& counts) {
      std::vector<Key32> late;
      for (const PendingPing& p : pings) {
        if (!p.timed_out && aged(p.sent_at, now, kPingLate)) late.push_back(p.device_key);
      }
      std::sort(late.begin(), late.end());
      late.erase(std::unique(late.begin(), late.end()), late.end());
      for (const Key32& key : late) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == key; });
        if (it == counts.end()) it = counts.insert(counts.end(), {key, 0});
        const std::uint8_t count = ++it->second;
        const auto who = logging::LogValue::of_text(signer_key_text(key));
        if (count < kOfflineAfter) {
          logging::log_record(logging::Level::info,
                              "Status: TIMEOUT ({}/{}) - {} (waiting for more failures before offline)",
                              {logging::LogValue::of_unsigned(count), logging::LogValue::of_unsigned(kOfflineAfter), who});
          continue;
        }
        logging::log_record(logging::Level::info, "Status: TIMEOUT ({} consecutive) - {} marked offline",
                            {logging::LogValue::of_unsigned(count), who});
        counts.erase(it);
        offline.push_back(key);
      }
      for (PendingPing& p : pings) {
        if (aged(p.sent_at, now, kPingLate)) p.timed_out = true;
      }
      std::erase_if(pings, [&](const PendingPing& p) { return aged(p.sent_at, now, kPingForgotten); });
    });
  });
  return offline;
}

}  // namespace qorvat::network::status
