#pragma once
// An in-process discovery service for tests, behind the client's transport seam.
//
// It signs every reply with its own Ed25519 key (endpoint() pins it), answers
// refusals as "error" sections with a reason and a detail, and is strict: request
// documents must verify, a signed request's document is accepted once ("replay"
// otherwise), and a fleet's chain only grows by an upload that extends the stored
// head and folds ("stale" otherwise). Faults are injected per request. New
// operations are added with on(); their handlers reach the stores and the reply
// builders through the service.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/ed25519.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "service_client/transport.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/phonebook.hpp"

namespace zemk::testing {


// Refusal reasons the service gives.
namespace reason {
inline constexpr std::string_view not_found = "not_found";
inline constexpr std::string_view stale = "stale";
inline constexpr std::string_view device_owned = "device_owned";
inline constexpr std::string_view replay = "replay";
inline constexpr std::string_view slot_owned = "slot_owned";
inline constexpr std::string_view not_member = "not_member";
inline constexpr std::string_view bad_request = "bad_request";
inline constexpr std::string_view locked = "locked";
}  // namespace reason

// One request as the service saw it, after its document verified. The header is
// read from `bytes`; a copy reads it again from its own bytes.
struct ServiceRequest {
  ServiceRequest() = default;
  ServiceRequest(ServiceRequest&&) = default;
  ServiceRequest& operator=(ServiceRequest&&) = default;
  ServiceRequest(const ServiceRequest& other);
  ServiceRequest& operator=(const ServiceRequest& other);

  std::string operation;  // the section name
  qxd::QxdSection section;
  qxd::QxdHeader header;
  std::optional<Key32> signer;  // the key whose signature verified, for a signed request
  base::Bytes bytes;
};

class FakeZemkService final : public service_client::ZemkTransport {
 public:
  enum class Fault : std::uint8_t {
    unavailable,  // status 503 with no body; the request is not handled
    connect,      // no connection; the request is not handled
    timeout,      // no answer in time; the request is not handled
    tamper,       // handled, then one byte of the reply is changed
    lose_reply,   // handled, then the reply is lost (a time-out)
  };
  using Handler = std::function<service_client::HttpReply(FakeZemkService&, const ServiceRequest&)>;

  explicit FakeZemkService(std::uint8_t key_fill = 0x5E);

  const Key32& service_key() const { return service_key_; }
  // An endpoint on this service that pins its key, and one that pins nothing.
  // Both serve blocking and async calls (an async call is answered before its
  // post returns).
  service_client::ZemkEndpoint endpoint();
  service_client::ZemkEndpoint unpinned_endpoint();

  std::expected<service_client::HttpReply, service_client::TransportFailure> post(base::ByteView body,
                                                              std::chrono::milliseconds timeout) override;
  // "/status" is answered 200 "ok"; any other path 404.
  service_client::PostResult get(std::string_view path, std::chrono::milliseconds timeout) override;

  // What each request came to, for a request log: its operation ("GET /status"
  // for a GET), its size, the status answered (0 when no reply went back) and
  // the refusal's reason. Never the request's values.
  struct Served {
    std::string operation;
    std::size_t bytes = 0;
    std::uint16_t status = 0;
    std::string reason;
  };
  using Observer = std::function<void(const Served&)>;
  // Called after every request from now on, on the thread that made it.
  void observe(Observer observer);

  // Adds or replaces the handler of an operation (section name).
  void on(std::string operation, Handler handler);

  // What the service keeps (fleet chains, blobs, state and fan-out slots, phonebook
  // records and registries, ideas, announcements, inboxes, diagnostic logs and the
  // documents already taken) as one document, and back, so a service can be stopped
  // and started again over it. Faults, refusals, challenges and what tests observe
  // (requests, writes, rings) are not kept. load_state replaces what was kept and
  // takes nothing from a document that does not read.
  base::Bytes save_state() const;
  std::expected<void, std::string> load_state(base::ByteView document);
  // The next `times` requests of `operation` (any operation when empty) meet `fault`.
  void inject(Fault fault, std::string operation = {}, int times = 1);

  // Replies signed by the service: a section, or a refusal "error" with "reason" and
  // "detail" (status by reason when 0: not_found 404, stale 409, bad_request 400, else 403).
  service_client::HttpReply reply(qxd::QxdSection section, std::uint16_t status = 200) const;
  service_client::HttpReply refuse(std::string_view why, std::string_view detail = {}, std::uint16_t status = 0) const;

  // What arrived, in order (requests that met a fault before handling included).
  std::vector<std::string> operations() const;
  std::size_t count(std::string_view operation) const;
  std::vector<ServiceRequest> received(std::string_view operation) const;

  // Fleet chains by handle proof. store_* put a chain in place without any check
  // (to plant broken or foreign chains); fleet_chain decodes what is stored.
  void store_fleet_chain(const Key32& hp, std::span<const FleetOp> chain);
  void store_fleet_values(const Key32& hp, std::vector<std::vector<qxd::QxdType>> ops);
  // Forgets the chain under `hp`: "fleet_get" answers "not_found" again.
  void drop_fleet_chain(const Key32& hp);
  std::optional<std::vector<FleetOp>> fleet_chain(const Key32& hp) const;
  // The members of the chain stored under `hp`; empty when there is none or it does not fold.
  std::vector<Key32> fleet_members(const Key32& hp) const;
  // Blob slots by name: the bytes last written, or nothing. "blob_get" answers
  // a section "blob_data" with the bytes in `data`; "blob_delete" must be signed
  // by the slot's owner with the slot signature, and a missing slot is "not_found".
  std::optional<base::Bytes> blob(std::string_view key) const;

  // Phonebook records by address ("pb_get" answers "pb_rec" with `rec` and `eggs`).
  void store_phonebook(const Key32& address, base::Bytes record, base::Bytes eggs);

  // Phonebook registries by identity key. "pb_put" takes a record ("rec") with
  // its eggs blob ("eggs") when its signature verifies: a count or slot record
  // signed by a current member of the identity's fleet (slots kept by index,
  // the count replaced), an address record signed by its own device (kept by
  // device, and at its address for "pb_get"); "bad_request" or "not_member"
  // otherwise. "pb_devices" ("hp") answers a section "pb_devices" with every
  // record in "rec" (count, slots by index, addresses) and every blob in "eggs".
  struct RegistryRecord {
    PhonebookRecord record{};
    base::Bytes eggs;
  };
  struct PhonebookRegistry {
    std::optional<RegistryRecord> count;
    std::map<std::uint32_t, RegistryRecord> slots;
    std::map<Key32, RegistryRecord> addresses;
  };
  PhonebookRegistry phonebook_registry(const Key32& identity) const;
  // The records "pb_put" took, in order.
  std::vector<RegistryRecord> phonebook_writes() const;
  // Plants a record in the identity's registry without any check.
  void store_registry_record(const Key32& identity, const PhonebookRecord& record, base::Bytes eggs);

  // Ideas: "gripe_put" keeps the idea and acks its id; "gripe_get" answers
  // "gripe_get_ack" with the idea's state, note and version ("not_found" for an
  // unknown id). set_gripe_status plants what the service would say.
  struct Gripe {
    std::string kind;
    base::Bytes text;
    std::string state = "open";
    base::Bytes note;
    std::string version;
  };
  void set_gripe_status(const Key32& id, std::string state, base::Bytes note, std::string version);
  std::optional<Gripe> gripe(const Key32& id) const;

  // The bootstrap. "challenge" answers a signed "challenge_ok" whose provenance
  // hash the service remembers; "announce" opens the sealed payload with the
  // service's X25519 secret, refuses an unknown challenge hash, keeps what the
  // payload held and answers "announce_ok" with the observed "ip" and "port"
  // and the "count" of handle proofs announced so far (or the fields set with
  // set_announce_reply).
  struct Announced {
    Key32 challenge{};
    Key32 handle_proof{};
    std::uint64_t port = 0;
    std::optional<std::array<std::uint8_t, 4>> local_ip;
    std::optional<Key32> avatar_key;
    std::size_t values = 0;  // how many sealed values the payload held
    base::Bytes payload;     // as sent
  };
  const Key32& sealing_key() const { return sealing_public_; }
  std::vector<Announced> announced() const;
  void set_observed(std::string ip) { observed_ip_ = std::move(ip); }
  void set_announce_reply(std::optional<std::vector<qxd::QxdField>> fields);
  // The next `times` requests of `operation` are refused with `why` and `detail`
  // (status by reason when 0), before any handler sees them.
  void refuse_next(std::string operation, std::string why, std::string detail = {}, std::uint16_t status = 0,
                   int times = 1);

  // A refusal "not_member" unless the request is signed by a member of the fleet under `hp`.
  std::optional<service_client::HttpReply> require_member(const ServiceRequest& request, const Key32& hp) const;
  // The same, and "locked" when that member is locked out on the chain.
  std::optional<service_client::HttpReply> require_unlocked_member(const ServiceRequest& request, const Key32& hp) const;

  // The inbox of an identity ("inbox_drain"): only a device signing as a member
  // of the fleet under `hp` drains it, and the events come back once.
  void queue_inbox_event(const Key32& hp, qxd::QxdType event);
  // Doorbell rings ("ring", signed by the ringing device, answered "ring_ack"
  // with `rung` "ok"): the targets rung so far.
  std::vector<Key32> rings() const;
  // Diagnostic logs ("log_put", signed, the device's signature over the tag):
  // the sealed bytes kept under their tag.
  std::optional<base::Bytes> diagnostic_log(const Key32& tag) const;

  // The avatar wall: "avatar_put" (an unlocked member of the fleet under its
  // `handle_proof` stores `avatar_qxd` under `key`), "avatar_get" (the stored
  // document itself, or "not_found") and "avatar_delete" (the stored document's
  // signer must have signed the slot key's 32 bytes; "not_owner" otherwise).
  std::optional<base::Bytes> avatar_slot(std::string_view key) const;
  void store_avatar_slot(std::string key, base::Bytes document);

  // The fleet state slot ("fstate_get", "fstate_put") and the fan-out slot
  // ("fanout_get", "fanout_put") by handle proof: sealed bytes and frames as
  // uploaded. Only an unlocked member of the fleet may write either; a fan-out
  // must name its uploader as publisher. store_* plant bytes without any check.
  void store_fstate(const Key32& hp, base::Bytes sealed);
  std::optional<base::Bytes> fstate(const Key32& hp) const;
  void store_fanout(const Key32& hp, base::Bytes frame);
  std::optional<base::Bytes> fanout(const Key32& hp) const;

  // Device releases ("device_release", signed by an unlocked member of the fleet
  // under `hp`, naming the released device in `rd`): the devices released so far.
  std::vector<Key32> released_devices() const;

  // The notices the service sends on its own once what it keeps has changed, of
  // a kind about a handle proof: "fleet" after a fleet chain upload it took, a
  // fan-out publish or a device release; "fstate" after a fleet state push. The
  // sink runs on the requesting thread once the change is kept, before the reply
  // goes back; an empty sink stops them.
  using NoticeSink = std::function<void(std::string_view kind, const Key32& hp)>;
  void on_notice(NoticeSink sink);

 private:
  struct PendingFault {
    Fault fault;
    std::string operation;
    int times;
  };

  service_client::PostResult serve(base::ByteView body, std::string& operation);
  service_client::HttpReply handle(const ServiceRequest& request);
  service_client::HttpReply fleet_get(const ServiceRequest& request);
  service_client::HttpReply fleet_put(const ServiceRequest& request);
  service_client::HttpReply blob_put(const ServiceRequest& request);
  service_client::HttpReply blob_get(const ServiceRequest& request);
  service_client::HttpReply blob_delete(const ServiceRequest& request);
  service_client::HttpReply pb_get(const ServiceRequest& request);
  service_client::HttpReply pb_put(const ServiceRequest& request);
  service_client::HttpReply pb_devices(const ServiceRequest& request);
  service_client::HttpReply gripe_put(const ServiceRequest& request);
  service_client::HttpReply gripe_get(const ServiceRequest& request);
  service_client::HttpReply slot_get(const ServiceRequest& request, std::map<Key32, base::Bytes>& slots, std::string_view reply_name);
  service_client::HttpReply fstate_put(const ServiceRequest& request);
  service_client::HttpReply fanout_put(const ServiceRequest& request);
  service_client::HttpReply device_release(const ServiceRequest& request);
  service_client::HttpReply challenge(const ServiceRequest& request);
  service_client::HttpReply announce(const ServiceRequest& request);
  service_client::HttpReply inbox_drain(const ServiceRequest& request);
  service_client::HttpReply avatar_put(const ServiceRequest& request);
  service_client::HttpReply avatar_get(const ServiceRequest& request);
  service_client::HttpReply avatar_delete(const ServiceRequest& request);
  service_client::HttpReply ring(const ServiceRequest& request);
  service_client::HttpReply log_put(const ServiceRequest& request);
  void report(std::string operation, std::size_t bytes, const service_client::PostResult& result) const;
  void notify(std::string_view kind, const Key32& hp) const;
  std::optional<Fault> take_fault(std::string_view operation);

  mutable std::recursive_mutex mu_;
  primitives::Ed25519KeyPair key_;
  Key32 service_key_{};
  std::map<std::string, Handler, std::less<>> handlers_;
  std::deque<PendingFault> faults_;
  std::vector<std::string> log_;
  std::vector<ServiceRequest> requests_;
  std::set<Key32> seen_signed_;
  std::map<Key32, std::vector<std::vector<qxd::QxdType>>> fleet_chains_;
  struct Blob {
    Key32 owner;  // the device that first wrote the slot
    base::Bytes data;
  };
  std::map<std::string, Blob, std::less<>> blobs_;
  std::map<Key32, base::Bytes> fstates_;
  std::map<Key32, base::Bytes> fanouts_;
  std::vector<Key32> released_;
  std::map<std::string, base::Bytes, std::less<>> avatar_wall_;
  std::map<Key32, std::pair<base::Bytes, base::Bytes>> phonebook_;
  std::map<Key32, PhonebookRegistry> registries_;
  std::vector<RegistryRecord> phonebook_writes_;
  std::map<Key32, Gripe> gripes_;
  Key32 sealing_secret_{};
  Key32 sealing_public_{};
  std::set<Key32> challenges_;
  std::uint64_t challenge_counter_ = 0;
  std::vector<Announced> announced_;
  std::set<Key32> announced_proofs_;
  std::string observed_ip_ = "198.51.100.7";
  std::optional<std::vector<qxd::QxdField>> announce_fields_;
  struct PendingRefusal {
    std::string operation, why, detail;
    std::uint16_t status;
    int times;
  };
  std::deque<PendingRefusal> refusals_;
  std::map<Key32, std::vector<qxd::QxdType>> inboxes_;
  std::vector<Key32> rings_;
  std::map<Key32, base::Bytes> diagnostic_logs_;
  Observer observer_;
  NoticeSink notice_sink_;
  service_client::InlineAsyncTransport async_{*this};
};

}  // namespace zemk::testing
