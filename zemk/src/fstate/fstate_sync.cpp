/*
 * Keeps a fleet's shared state in step with the service: it fetches the sealed document, opens it
 * with the fleet key, joins local rows to it and uploads the result sealed again. push_fleet_state
 * is the full cycle of pull, merge and upload, and it stops before the upload when the merge base
 * can't be established. push_fleet_state_sealed is only the last leg and sends what it is given.
 * push_roster_tombstone runs the full cycle for one row and turns the outcome into a log line.
 */
#include "zemk/fstate_sync.hpp"

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/seal.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {
namespace {


// Both lines need their four placeholders in the order log_summary passes its values: roster
// count, globals keys, device map count, key name.
constexpr std::string_view kPullLine = "FSTATE\xE2\x86\x90 pull: {} roster, globals [{}], {} device map(s), key {}";
constexpr std::string_view kPushLine = "FSTATE\xE2\x86\x92 push: {} roster, globals [{}], {} device map(s), key {}";

// Logs counts, the keys of the globals and the short key name, but not the globals' values or the
// fleet key itself. Two globals keyed a and b show as "globals [a b]"; none gives "globals []".
void log_summary(std::string_view line, const FleetStateDocument& doc, std::span<const std::uint8_t, 32> key) {
  std::string globals;
  for (const GlobalsRow& g : doc.globals) {
    if (!globals.empty()) globals += ' ';
    globals += g.key;
  }
  logging::log_record(logging::Level::info, line,
                      {logging::LogValue::of_unsigned(doc.roster.size()), logging::LogValue::of_text(globals),
                       logging::LogValue::of_unsigned(doc.devices.size()),
                       logging::LogValue::of_text(fleet_key_log_name(key))});
}

}  // namespace

// Names a key in logs by the first 4 bytes of its fingerprint, so 8 hex digits: a fingerprint
// starting 01 23 45 67 gives "01234567". Being that short, it is a label for people and can't
// replace a comparison of whole fingerprints.
std::string fleet_key_log_name(std::span<const std::uint8_t, 32> fleet_key) {
  const Key32 fp = fleet_key_fingerprint(fleet_key);
  return base::to_hex(base::ByteView(fp.data(), 4));
}

// Has three outcomes the caller must tell apart: an error, an empty optional when there is no
// reply document or no blob in it, and a decoded document. Empty means there is nothing to merge
// with, while an error means the state is unknown. wrong_key is kept apart from other because
// push_fleet_state may go on after it.
std::expected<std::optional<FleetStateDocument>, FleetStateError> pull_fleet_state(
    const ZemkEndpoint& endpoint, const Key32& hp, std::span<const std::uint8_t, 32> fleet_key, base::Clock& clock) {
  using Kind = FleetStateError::Kind;
  const auto fail = [](Kind kind, std::string message) {
    return std::unexpected(FleetStateError{kind, std::move(message)});
  };
  auto reply = zemk_hp_get(endpoint, "fstate_get", hp, clock);
  if (!reply) return fail(Kind::other, std::move(reply.error().message));
  if (!*reply) return std::optional<FleetStateDocument>();
  auto first = service_client::verify_zemk_response((*reply)->body, endpoint.service_key);
  if (!first) return fail(Kind::other, first.error());
  const base::Bytes* sealed = first_blob_field(first->fields);
  if (sealed == nullptr) return std::optional<FleetStateDocument>();
  auto plain = yelb::open_with_key(*sealed, fleet_key);
  if (!plain) {
    // Bytes long enough to be sealed that open under neither form: another key sealed them.
    const bool sealed_form = sealed->size() >= yelb::kLegacySealOverhead;
    // A blob too short to be sealed counts as other, so push_fleet_state gives up on it and
    // doesn't consider re-sealing.
    return fail(sealed_form ? Kind::wrong_key : Kind::other, plain.error());
  }
  auto state = decode_fstate_document(*plain);
  // Wiped before the decode result is looked at, so the plaintext is cleared on the failing path
  // too.
  base::wipe(*plain);
  if (!state) return fail(Kind::other, state.error());
  log_summary(kPullLine, *state, fleet_key);
  return std::optional<FleetStateDocument>(std::move(*state));
}

// Uploads the document exactly as given, with no pull and no merge. Rows written by other devices
// survive only if the caller has already merged them in, as push_fleet_state does.
std::expected<void, std::string> push_fleet_state_sealed(const ZemkEndpoint& endpoint, const Key32& hp,
                                                         const primitives::Ed25519KeyPair& signing_key,
                                                         std::span<const std::uint8_t, 32> fleet_key,
                                                         const FleetStateDocument& doc, base::Clock& clock,
                                                         const qxd::DeviceKeys* installed) {
  log_summary(kPushLine, doc, fleet_key);
  // The signer's copy of the secret key is wiped when it goes out of scope.
  const DeviceSigner signer = effective_device_keys(signing_key, installed);
  base::Bytes plain = build_fstate_document(doc, clock);
  auto sealed = yelb::seal_with_key(plain, fleet_key);
  // The wipe comes before the check on the seal, so a failed seal doesn't leave the plaintext
  // behind.
  base::wipe(plain);
  if (!sealed) return std::unexpected(sealed.error());
  qxd::QxdSection section("fstate_put");
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  section.add_value("bl", qxd::QxdType::bytes(qxd::Kind::ge, std::move(*sealed)));
  section.add_value("t", qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(clock))));
  auto reply = send_device_signed_request(endpoint, signer, std::move(section), "fstate_put", clock);
  if (!reply) return std::unexpected(reply.error());
  // The refusal is read before the status, so the caller gets the service's reason and detail
  // where there is one, and the bare status text otherwise.
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    return std::unexpected(base::format("zemk fstate_put {}: {}", refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) return std::unexpected(service_client::zemk_transport_status_text(reply->status));
  return {};
}

// The pull and foreign_key stages wrap the cause in an explanation of why nothing was sent; an
// upload failure returns the cause unchanged.
std::string FleetPushError::text() const {
  switch (stage) {
    case Stage::pull:
      return base::format(
          "refusing to push fleet state: the pull failed ({}), so the merge base is unknown \xE2\x80\x94 pushing now "
          "would overwrite the fleet's roster and settings with this device's view alone",
          cause);
    case Stage::foreign_key:
      return base::format(
          "refusing to push fleet state: the slot is sealed under a key this device does not hold ({}), and the held "
          "key is not the published fleet key \xE2\x80\x94 fetch the current key first",
          cause);
    case Stage::upload:
      break;
  }
  return cause;
}

// Joins the local rows to the pulled state and uploads the whole document. Without settings only
// the roster is merged, and the pulled globals and device maps go back up as they came. The pull
// must come first, since the upload carries the complete document and not a difference.
std::expected<void, FleetPushError> push_fleet_state(const ZemkEndpoint& endpoint, const Key32& hp,
                                                     const primitives::Ed25519KeyPair& signing_key,
                                                     std::span<const std::uint8_t, 32> fleet_key,
                                                     std::span<const RosterRow> roster,
                                                     std::optional<LocalSettings> settings, base::Clock& clock,
                                                     const qxd::DeviceKeys* installed) {
  using Stage = FleetPushError::Stage;
  auto pulled = pull_fleet_state(endpoint, hp, fleet_key, clock);
  FleetStateDocument merged;
  if (pulled) {
    // With no stored document merged stays empty, so the upload then holds just the local rows.
    if (*pulled) merged = std::move(**pulled);
  } else if (pulled.error().kind == FleetStateError::Kind::wrong_key) {
    // Only the holder of the published key may re-seal an unreadable slot; a device
    // still holding a superseded key would overwrite the fleet's state with its own.
    auto published = fetch_fanout(endpoint, hp, clock);
    // A failed fetch, an absent fanout and a differing fingerprint all refuse the push: the held
    // key has to be shown to be the published one before the slot may be replaced.
    if (!published || !published->fanout ||
        published->fanout->fingerprint != fleet_key_fingerprint(fleet_key)) {
      return std::unexpected(FleetPushError{Stage::foreign_key, pulled.error().message});
    }
    logging::log_record(logging::Level::info,
                        "FLEET: slot is sealed under a superseded key ({}) \xE2\x80\x94 re-sealing from local state, "
                        "since bytes no device can open are already lost",
                        {logging::LogValue::of_text(pulled.error().message)});
  } else {
    return std::unexpected(FleetPushError{Stage::pull, pulled.error().message});
  }
  // The greater row wins whichever side it is on: for one proof, a row with updated 7 beats one
  // with updated 5. The pulled rows go first, so a full tie keeps the pulled row.
  merged.roster = merge_roster_rows(std::move(merged.roster), std::vector<RosterRow>(roster.begin(), roster.end()));
  if (settings) {
    merged.globals = merge_globals_rows(std::move(merged.globals), std::move(settings->globals));
    merged.devices = merge_device_maps(std::move(merged.devices), std::move(settings->devices));
  }
  auto uploaded = push_fleet_state_sealed(endpoint, hp, signing_key, fleet_key, merged, clock, installed);
  if (!uploaded) return std::unexpected(FleetPushError{Stage::upload, std::move(uploaded.error())});
  return {};
}

// Pushes one tombstone row through the normal merge, so it displaces the stored row with the same
// proof only if it compares greater, with updated looked at first. The job is consumed, and its
// clock pointer must not be null. Failure is only logged, not reported to the caller.
void push_roster_tombstone(RosterTombstoneJob job) {
  const std::vector<RosterRow> rows{job.tombstone};
  auto pushed = push_fleet_state(job.endpoint, job.hp, job.signing_key, job.fleet_key.span(), rows,
                                 std::move(job.settings), *job.clock);
  if (pushed) {
    logging::log_info("BOOT: roster tombstone pushed \xE2\x80\x94 every fleet device drops the contact");
  } else {
    logging::log_record(logging::Level::info,
                        "BOOT: tombstone push failed ({}); local removal stands, the tombstone rides the next roster "
                        "push",
                        {logging::LogValue::of_text(pushed.error().text())});
  }
}

}  // namespace zemk
