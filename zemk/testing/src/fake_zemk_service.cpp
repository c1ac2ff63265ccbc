/*
 * Answers service requests in process from in-memory stores, and lets a test script failures and
 * look at what arrived. post hands the bytes to serve, which parses and logs them, applies an
 * injected fault and passes the request to handle; handle applies scripted refusals and the
 * one-use rule for signed documents, then runs the handler registered under the section's name.
 * Handlers change the stores and answer through reply or refuse, both signed with the service key.
 * The stores are guarded by mu_, which serve holds while handlers and their helpers lock it again,
 * so it must be a recursive mutex.
 */
#include "zemk/testing/fake_zemk_service.hpp"

#include "base/encoding.hpp"
#include "first_value.hpp"

#include <algorithm>
#include <type_traits>

#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "primitives/x25519.hpp"
#include "qxd/verified.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk::testing {
namespace {

using detail::hp_field;
using detail::wrapped32;

// Turns one byte into a repeatable 32-byte seed: filled(7) is 32 bytes of 7.
std::array<std::uint8_t, 32> filled(std::uint8_t fill) {
  std::array<std::uint8_t, 32> a;
  a.fill(fill);
  return a;
}

}  // namespace

// The header is left out of the initialiser list, so it starts default-made and stays so if the
// copied bytes do not parse. A copied header would still point into the other request's buffer.
ServiceRequest::ServiceRequest(const ServiceRequest& other)
    : operation(other.operation), section(other.section), signer(other.signer), bytes(other.bytes) {
  // The header views the bytes it was read from: read it again from this copy's.
  if (auto h = qxd::parse_verified_header(bytes)) header = std::move(*h);
}

// Growing the request list must move the bytes, not copy them.
static_assert(std::is_nothrow_move_constructible_v<ServiceRequest>);

ServiceRequest& ServiceRequest::operator=(const ServiceRequest& other) {
  // Builds a full copy first and then moves it in, so the copy constructor's fresh header is used
  // here too. Assigning member by member would leave the header viewing the source's bytes.
  if (this != &other) *this = ServiceRequest(other);
  return *this;
}

namespace {

// Reasons not listed here, such as replay, not_member, locked, slot_owned and device_owned, fall
// through to 403.
std::uint16_t status_for(std::string_view why) {
  if (why == reason::not_found) return 404;
  if (why == reason::stale) return 409;
  if (why == reason::bad_request) return 400;
  return 403;
}

// The op hashes of a stored chain, or nothing when it does not decode.
std::optional<std::vector<Key32>> op_hashes(const std::vector<std::vector<qxd::QxdType>>& stored) {
  // One op that does not decode voids the whole result, since a list with a gap could not be
  // compared position by position in fleet_put.
  std::vector<Key32> out;
  for (const auto& values : stored) {
    auto op = decode_fleet_op(values);
    if (!op) return std::nullopt;
    out.push_back(fleet_op_hash(*op));
  }
  return out;
}

// The bytes of the first "bl" field when it holds a `ge` value.
std::optional<base::Bytes> bl_field(const qxd::QxdSection& section) {
  for (const qxd::QxdField& f : section.fields) {
    // A bl field that is empty or of another kind is skipped and the search goes on: given a text
    // bl followed by a ge bl, the second one's bytes are returned.
    if (f.name != "bl" || f.values.empty() || f.values.front().kind() != qxd::Kind::ge) continue;
    if (const base::Bytes* b = f.values.front().bytes_payload()) return *b;
  }
  return std::nullopt;
}

// The first value of the first field named `name`, or null.
const qxd::QxdType* first_field_value(const qxd::QxdSection& section, std::string_view name) {
  for (const qxd::QxdField& f : section.fields) {
    // The first field of that name decides. If it has no values the result is null, even when a
    // later field of the same name has one. The pointer leads into section.
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

}  // namespace

// key_fill fixes both the signing key and the sealing key, so two services made with the same fill
// share them and a test can rely on the keys. service_key_ is read from key_, so key_ must be
// declared before it in the class.
FakeZemkService::FakeZemkService(std::uint8_t key_fill)
    : key_(primitives::Ed25519KeyPair::from_seed(filled(key_fill))), service_key_(key_.public_key()) {
  // A handler receives the service as an argument instead of capturing it. The entries go through
  // on, so a test that calls on later with the same name replaces the built-in handler.
  on("fleet_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.fleet_get(r); });
  on("blob_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.blob_put(r); });
  on("fleet", [](FakeZemkService& s, const ServiceRequest& r) { return s.fleet_put(r); });
  // fstate_get and fanout_get share slot_get; they differ in the map read and in the name of the
  // reply section.
  on("fstate_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.slot_get(r, s.fstates_, "fstate"); });
  on("fstate_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.fstate_put(r); });
  on("fanout_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.slot_get(r, s.fanouts_, "fanout"); });
  on("fanout_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.fanout_put(r); });
  on("blob_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.blob_get(r); });
  on("blob_delete", [](FakeZemkService& s, const ServiceRequest& r) { return s.blob_delete(r); });
  on("pb_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.pb_get(r); });
  on("pb_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.pb_put(r); });
  on("pb_devices", [](FakeZemkService& s, const ServiceRequest& r) { return s.pb_devices(r); });
  on("gripe_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.gripe_put(r); });
  on("gripe_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.gripe_get(r); });
  on("challenge", [](FakeZemkService& s, const ServiceRequest& r) { return s.challenge(r); });
  on("announce", [](FakeZemkService& s, const ServiceRequest& r) { return s.announce(r); });
  on("inbox_drain", [](FakeZemkService& s, const ServiceRequest& r) { return s.inbox_drain(r); });
  on("ring", [](FakeZemkService& s, const ServiceRequest& r) { return s.ring(r); });
  on("log_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.log_put(r); });
  on("avatar_put", [](FakeZemkService& s, const ServiceRequest& r) { return s.avatar_put(r); });
  on("avatar_get", [](FakeZemkService& s, const ServiceRequest& r) { return s.avatar_get(r); });
  on("avatar_delete", [](FakeZemkService& s, const ServiceRequest& r) { return s.avatar_delete(r); });
  on("device_release", [](FakeZemkService& s, const ServiceRequest& r) { return s.device_release(r); });
  // The sealing secret is a hash of the seed rather than the seed itself, so it differs from the
  // signing seed while still following from key_fill.
  sealing_secret_ = primitives::blake3(filled(key_fill));
  sealing_public_ = primitives::x25519_public_key(sealing_secret_);
}

// The endpoint holds pointers to this service and to its async_ member, so the service must
// outlive it and stay at the same address.
service_client::ZemkEndpoint FakeZemkService::endpoint() {
  service_client::ZemkEndpoint e{this, service_key_};
  e.async_transport = &async_;
  e.sealing_key = sealing_public_;
  return e;
}

// Drops only the expected service key. The sealing key and both transports stay set, and replies
// are still signed with key_.
service_client::ZemkEndpoint FakeZemkService::unpinned_endpoint() {
  service_client::ZemkEndpoint e = endpoint();
  e.service_key = std::nullopt;
  return e;
}

void FakeZemkService::on(std::string operation, Handler handler) {
  std::lock_guard lock(mu_);
  handlers_[std::move(operation)] = std::move(handler);
}

// An empty operation matches any request. Faults queue behind those injected earlier, and a times
// of 1 or less gives a single use.
void FakeZemkService::inject(Fault fault, std::string operation, int times) {
  std::lock_guard lock(mu_);
  faults_.push_back({fault, std::move(operation), times});
}

// The caller must hold mu_. The earliest matching fault is used first. With a timeout for ring
// twice and then unavailable for any operation once, three ring requests get timeout, timeout,
// unavailable.
std::optional<FakeZemkService::Fault> FakeZemkService::take_fault(std::string_view operation) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->operation.empty() && it->operation != operation) continue;
    const Fault f = it->fault;
    // The fault was copied out above because erase destroys the entry that it points to.
    if (--it->times <= 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

// The timeout argument is not used; a timeout happens only when a fault asks for it. serve has let
// go of mu_ by the time report runs, and it hands the operation back through a parameter because a
// transport failure has no place for it.
std::expected<service_client::HttpReply, service_client::TransportFailure> FakeZemkService::post(base::ByteView body,
                                                                             std::chrono::milliseconds) {
  std::string operation;
  auto result = serve(body, operation);
  report(std::move(operation), body.size(), result);
  return result;
}

service_client::PostResult FakeZemkService::serve(base::ByteView body, std::string& operation) {
  std::lock_guard lock(mu_);
  ServiceRequest request;
  // The bytes are copied before parsing because the header keeps views into what it was read from.
  // Parsing body itself would leave the stored request viewing the caller's buffer.
  request.bytes.assign(body.begin(), body.end());
  auto header = qxd::parse_verified_header(request.bytes);
  std::optional<qxd::QxdSection> section;
  if (header) {
    // One section is read, the one the header's toc leads to, and its name is the operation.
    auto s = qxd::QxdSection::parse_at(header->toc, request.bytes, header->header_length);
    if (s) section = std::move(*s);
  }
  // A request that does not parse is logged under an empty name, so it can meet only those faults
  // that were injected for any operation.
  request.operation = section ? section->name : std::string();
  operation = request.operation;
  log_.push_back(request.operation);

  const auto fault = take_fault(request.operation);
  // These three faults return before the request is stored or handled. The operation appears in
  // log_ but not in requests_, no store changes, and a signed document is not used up, so the same
  // bytes can be sent again.
  if (fault == Fault::unavailable) return service_client::HttpReply{{}, 503};
  if (fault == Fault::connect) return std::unexpected(service_client::TransportFailure{service_client::TransportCause::connect, "refused"});
  if (fault == Fault::timeout) return std::unexpected(service_client::TransportFailure{service_client::TransportCause::timeout, "timed out"});

  service_client::HttpReply reply;
  if (!header) {
    reply = refuse(reason::bad_request, header.error());
  } else if (!section) {
    reply = refuse(reason::bad_request, "no section");
  } else {
    request.header = std::move(*header);
    request.section = std::move(*section);
    if (request.header.signer_pubkey) {
      // A signer key that is not a 32-byte ke value leaves signer unset, and the request is then
      // treated as unsigned.
      if (auto key = qxd::bytes32_of(*request.header.signer_pubkey, qxd::Kind::ke)) request.signer = *key;
    }
    // The request is moved into requests_ first and the handler gets a reference to the stored
    // one, so the list must not grow until the handler returns.
    requests_.push_back(std::move(request));
    reply = handle(requests_.back());
  }

  // Unlike the faults above, this comes after handling: the stores have changed and a signed
  // document is used up. Sending the same bytes again is refused as a replay, so a retry needs a
  // newly made document.
  if (fault == Fault::lose_reply) return std::unexpected(service_client::TransportFailure{service_client::TransportCause::timeout, "lost"});
  if (fault == Fault::tamper && !reply.body.empty()) reply.body[reply.body.size() - 2] ^= 0x5A;
  return reply;
}

// Scripted refusals come before the one-use check, so a signed document refused by script can be
// sent again. Unlike faults, they need an exact operation name.
service_client::HttpReply FakeZemkService::handle(const ServiceRequest& request) {
  for (auto it = refusals_.begin(); it != refusals_.end(); ++it) {
    if (it->operation != request.operation) continue;
    auto reply = refuse(it->why, it->detail, it->status);
    // The entry is dropped only after the reply has been built from its why and detail.
    if (--it->times <= 0) refusals_.erase(it);
    return reply;
  }
  if (request.signer) {
    // A signed document is good for one use. Its bytes name it: the provenance hash
    // leaves out every signature-kind payload, so two uploads of different blobs
    // (carried as `ge` values) at one instant would share it.
    if (!request.header.provenance_hash.bytes32(qxd::Kind::hp)) return refuse(reason::bad_request, "no provenance hash");
    // The hash is recorded before the handler is looked up or run, so a document that its handler
    // refuses is used up as well. Unsigned requests skip this and may be repeated.
    if (!seen_signed_.insert(primitives::blake3(request.bytes)).second) {
      return refuse(reason::replay, "document already used");
    }
  }
  auto it = handlers_.find(request.operation);
  if (it == handlers_.end()) return refuse(reason::bad_request, "unknown operation " + request.operation);
  // Runs a copy, so a handler that calls on for its own operation does not destroy the function
  // being executed.
  Handler handler = it->second;
  return handler(*this, request);
}

// The public key goes in before the document is built, and signing works on the built bytes.
// Refusals come through here too, so a client can check their signature like any other reply.
service_client::HttpReply FakeZemkService::reply(qxd::QxdSection section, std::uint16_t status) const {
  const auto pub = key_.public_key();
  qxd::QxdBuilder b;
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section(std::move(section));
  auto doc = b.build();
  base::ensure(doc.has_value(), "the fake service's reply builds");
  auto signed_doc = qxd::sign_document_with_keys(std::move(*doc), key_);
  base::ensure(signed_doc.has_value(), "the fake service signs its reply");
  return service_client::HttpReply{std::move(*signed_doc), status};
}

// A status of 0 means the status follows from the reason: not_found gives 404, while a scripted
// refusal that carries 500 is sent as 500. An empty detail adds no field.
service_client::HttpReply FakeZemkService::refuse(std::string_view why, std::string_view detail, std::uint16_t status) const {
  qxd::QxdSection error("error");
  error.add_value("reason", qxd::QxdType::x(std::string(why)));
  if (!detail.empty()) error.add_value("detail", qxd::QxdType::x(std::string(detail)));
  return reply(std::move(error), status != 0 ? status : status_for(why));
}

std::vector<std::string> FakeZemkService::operations() const {
  std::lock_guard lock(mu_);
  return log_;
}

std::size_t FakeZemkService::count(std::string_view operation) const {
  std::lock_guard lock(mu_);
  // Counts log_, which includes requests that met a fault or did not parse, so the number can be
  // larger than the size of received for the same operation.
  return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), operation));
}

std::vector<ServiceRequest> FakeZemkService::received(std::string_view operation) const {
  std::lock_guard lock(mu_);
  std::vector<ServiceRequest> out;
  for (const auto& r : requests_) {
    // push_back copies the request, which reads its header again, so the results stay valid on
    // their own after the lock is released.
    if (r.operation == operation) out.push_back(r);
  }
  return out;
}

// The chain is not folded or checked, so a test can set up one that fleet_put would refuse.
void FakeZemkService::store_fleet_chain(const Key32& hp, std::span<const FleetOp> chain) {
  std::vector<std::vector<qxd::QxdType>> values;
  for (const FleetOp& op : chain) values.push_back(fleet_op_values(op));
  store_fleet_values(hp, std::move(values));
}

void FakeZemkService::drop_fleet_chain(const Key32& hp) {
  std::lock_guard lock(mu_);
  fleet_chains_.erase(hp);
}

// Takes raw values, which need not decode. fleet_get still serves such a chain, while fleet_chain
// returns nothing and fleet_members is empty.
void FakeZemkService::store_fleet_values(const Key32& hp, std::vector<std::vector<qxd::QxdType>> ops) {
  std::lock_guard lock(mu_);
  fleet_chains_[hp] = std::move(ops);
}

// nullopt stands for both a missing fleet and a stored chain with an op that does not decode.
std::optional<std::vector<FleetOp>> FakeZemkService::fleet_chain(const Key32& hp) const {
  std::lock_guard lock(mu_);
  auto it = fleet_chains_.find(hp);
  if (it == fleet_chains_.end()) return std::nullopt;
  std::vector<FleetOp> ops;
  for (const auto& values : it->second) {
    auto op = decode_fleet_op(values);
    if (!op) return std::nullopt;
    ops.push_back(std::move(*op));
  }
  return ops;
}

// Membership is worked out from the stored chain on each call. A chain that is missing or does not
// give a member list yields an empty list, so require_member then refuses everyone.
std::vector<Key32> FakeZemkService::fleet_members(const Key32& hp) const {
  auto chain = fleet_chain(hp);
  if (!chain) return {};
  auto members = fleet_chain_members(*chain);
  return members ? std::move(*members) : std::vector<Key32>{};
}

// nullopt means the request may go on; a value is the refusal to send. An unsigned request gets
// the same not_member answer as a stranger's.
std::optional<service_client::HttpReply> FakeZemkService::require_member(const ServiceRequest& request, const Key32& hp) const {
  const auto members = fleet_members(hp);
  if (request.signer && std::find(members.begin(), members.end(), *request.signer) != members.end()) {
    return std::nullopt;
  }
  return refuse(reason::not_member, "signer is not a member of this fleet");
}

std::optional<service_client::HttpReply> FakeZemkService::require_unlocked_member(const ServiceRequest& request,
                                                                        const Key32& hp) const {
  // Must come first: once it passes, signer is known to be set, which the dereference in the
  // locked check needs.
  if (auto refusal = require_member(request, hp)) return refusal;
  auto chain = fleet_chain(hp);
  auto locked = chain ? fleet_chain_locked_devices(*chain) : std::vector<Key32>{};
  if (locked && std::find(locked->begin(), locked->end(), *request.signer) != locked->end()) {
    return refuse(reason::locked, "signer is locked out of this fleet");
  }
  return std::nullopt;
}

// Writes the slot directly, with no membership check and no notice, unlike fstate_put.
void FakeZemkService::store_fstate(const Key32& hp, base::Bytes sealed) {
  std::lock_guard lock(mu_);
  fstates_[hp] = std::move(sealed);
}

std::optional<base::Bytes> FakeZemkService::fstate(const Key32& hp) const {
  std::lock_guard lock(mu_);
  auto it = fstates_.find(hp);
  if (it == fstates_.end()) return std::nullopt;
  return it->second;
}

void FakeZemkService::store_fanout(const Key32& hp, base::Bytes frame) {
  std::lock_guard lock(mu_);
  fanouts_[hp] = std::move(frame);
}

std::optional<base::Bytes> FakeZemkService::fanout(const Key32& hp) const {
  std::lock_guard lock(mu_);
  auto it = fanouts_.find(hp);
  if (it == fanouts_.end()) return std::nullopt;
  return it->second;
}

// No signer is asked for, so anyone who knows hp can read the slot. An empty slot is a 404, which
// differs from a slot holding zero bytes.
service_client::HttpReply FakeZemkService::slot_get(const ServiceRequest& request, std::map<Key32, base::Bytes>& slots,
                                          std::string_view reply_name) {
  const auto hp = hp_field(request.section);
  if (!hp) return refuse(reason::bad_request, request.operation + " needs hp");
  auto it = slots.find(*hp);
  if (it == slots.end()) return refuse(reason::not_found, "slot is empty");
  qxd::QxdSection out{std::string(reply_name)};
  out.add_value("bl", qxd::QxdType::bytes(qxd::Kind::ge, it->second));
  return reply(std::move(out));
}

service_client::HttpReply FakeZemkService::fstate_put(const ServiceRequest& request) {
  const auto hp = hp_field(request.section);
  auto sealed = bl_field(request.section);
  if (!hp || !sealed) return refuse(reason::bad_request, "fstate_put needs hp and bl");
  // Fields are checked before membership, so a malformed upload is a bad request even when it
  // comes from a stranger.
  if (auto refusal = require_unlocked_member(request, *hp)) return *refusal;
  fstates_[*hp] = std::move(*sealed);
  // The notice goes out after the store, so a sink that reads the slot back finds the new bytes.
  notify("fstate", *hp);
  return reply(qxd::QxdSection("fstate_ack"));
}

service_client::HttpReply FakeZemkService::device_release(const ServiceRequest& request) {
  const auto hp = hp_field(request.section);
  const qxd::QxdType* rd = detail::first_value(request.section, "rd");
  const auto device = rd ? qxd::bytes32_of(*rd, qxd::Kind::ke) : std::nullopt;
  if (!hp || !device) return refuse(reason::bad_request, "device_release needs hp and rd");
  if (auto refusal = require_unlocked_member(request, *hp)) return *refusal;
  // The device is only recorded and the fleet's chain stays as it was, so fleet_members does not
  // change here. Releasing a device twice lists it twice.
  released_.push_back(*device);
  notify("fleet", *hp);
  return reply(qxd::QxdSection("device_release_ack"));
}

void FakeZemkService::on_notice(NoticeSink sink) {
  std::lock_guard lock(mu_);
  notice_sink_ = std::move(sink);
}

// The sink runs with mu_ held, on the thread that made the change. It may call back into the
// service from that thread, but if it waits for another thread that needs mu_, neither can go on.
void FakeZemkService::notify(std::string_view kind, const Key32& hp) const {
  std::lock_guard lock(mu_);
  if (notice_sink_) notice_sink_(kind, hp);
}

std::vector<Key32> FakeZemkService::released_devices() const {
  std::lock_guard lock(mu_);
  return released_;
}

service_client::HttpReply FakeZemkService::fanout_put(const ServiceRequest& request) {
  const auto hp = hp_field(request.section);
  auto frame = bl_field(request.section);
  if (!hp || !frame) return refuse(reason::bad_request, "fanout_put needs hp and bl");
  // This has to pass before the publisher check, which dereferences the signer. That check needs
  // 44 + 32 = 76 bytes, so a 75-byte frame is refused before anything is compared.
  if (auto refusal = require_unlocked_member(request, *hp)) return *refusal;
  // The frame's publisher (bytes 44 to 75) must be the uploader.
  if (frame->size() < 76 || !std::equal(request.signer->begin(), request.signer->end(), frame->begin() + 44)) {
    return refuse(reason::bad_request, "fan-out publisher is not the uploader");
  }
  fanouts_[*hp] = std::move(*frame);
  // The notice kind is fleet, the same as for a new chain, not fanout.
  notify("fleet", *hp);
  return reply(qxd::QxdSection("fanout_ack"));
}

service_client::HttpReply FakeZemkService::fleet_get(const ServiceRequest& request) {
  const auto hp = hp_field(request.section);
  if (!hp) return refuse(reason::bad_request, "fleet_get needs hp");
  auto it = fleet_chains_.find(*hp);
  if (it == fleet_chains_.end()) return refuse(reason::not_found, "no fleet for this handle proof");
  qxd::QxdSection chain("fleet");
  // The ops are sent as they were stored, without decoding them.
  for (const auto& values : it->second) chain.add_field("op", values);
  return reply(std::move(chain));
}

service_client::HttpReply FakeZemkService::fleet_put(const ServiceRequest& request) {
  auto ops = decode_fleet_chain_section(request.section);
  if (!ops) return refuse(reason::bad_request, ops.error());
  if (ops->empty()) return refuse(reason::bad_request, "empty chain");
  // The fleet is named by the first op, which the empty check above makes certain to exist; the
  // request's signer plays no part in choosing it.
  const Key32 hp = ops->front().hp;
  auto fold = fold_fleet_chain(*ops);
  if (!fold) return refuse(reason::bad_request, "chain does not fold: " + debug_text(fold.error()));

  auto stored = fleet_chains_.find(hp);
  if (stored != fleet_chains_.end()) {
    // Only an upload that keeps every stored op and adds at least one moves the head;
    // the fold has checked that the new ops' signers are members.
    const auto head = op_hashes(stored->second);
    // With three ops stored, an upload of three is stale even if it is identical, and four pass
    // only when the first three hashes match. A stored chain that does not decode cannot be
    // extended. The size test also keeps the index below within the upload.
    if (!head || ops->size() <= head->size()) return refuse(reason::stale, "upload does not extend the stored head");
    for (std::size_t i = 0; i < head->size(); ++i) {
      if (fleet_op_hash((*ops)[i]) != (*head)[i]) return refuse(reason::stale, "upload does not extend the stored head");
    }
  } else {
    // A new fleet may not take a device that another identity's fleet holds.
    for (const auto& [other_hp, values] : fleet_chains_) {
      // A stored chain that does not decode gives no members here, so it holds no device against
      // the new fleet.
      const auto members = fleet_members(other_hp);
      for (const Key32& m : fold->members) {
        if (std::find(members.begin(), members.end(), m) != members.end()) {
          return refuse(reason::device_owned, "device belongs to another fleet");
        }
      }
    }
  }
  // Keeps the uploaded field values rather than encoding the decoded ops again, so fleet_get
  // returns what the client sent.
  std::vector<std::vector<qxd::QxdType>> values;
  for (const qxd::QxdField& f : request.section.fields) {
    if (f.name == "op") values.push_back(f.values);
  }
  fleet_chains_[hp] = std::move(values);
  notify("fleet", hp);
  qxd::QxdSection ack("fleet_ack");
  // n is the length of the whole chain, not the number of ops added: extending three ops to four
  // answers 4.
  ack.add_value("n", qxd::QxdType::u(ops->size()));
  return reply(std::move(ack));
}

// A signed write of one slot: the signature over the slot id must be the signer's,
// and a slot stays with the device that first wrote it.
service_client::HttpReply FakeZemkService::blob_put(const ServiceRequest& request) {
  std::lock_guard lock(mu_);
  if (!request.signer) return refuse(reason::bad_request, "blob_put must be signed");
  // Unlike first_field_value, this passes over a field without values and takes a later one of the
  // same name.
  auto first = [&](std::string_view name) -> const qxd::QxdType* {
    for (const auto& f : request.section.fields) {
      if (f.name == name && !f.values.empty()) return &f.values.front();
    }
    return nullptr;
  };
  const qxd::QxdType* key = first("key");
  const qxd::QxdType* signature = first("signature");
  const qxd::QxdType* data = first("data");
  // The kind tests matter for the dereferences below: text_payload needs a d value, bytes_payload
  // a ge value and get_if<qxd::Wrapped> a v value. timestamp and handle_proof need only be
  // present; their values are not read.
  if (!key || key->kind() != qxd::Kind::d || !signature || signature->kind() != qxd::Kind::ge || !data ||
      data->kind() != qxd::Kind::v || !first("timestamp") || !first("handle_proof")) {
    return refuse(reason::bad_request, "blob_put needs key, signature, timestamp, handle_proof and data");
  }
  // The signature covers the 32 decoded bytes, not the base64url text of the key.
  auto slot = base::base64url_decode(*key->text_payload());
  if (!slot || slot->size() != 32 ||
      !primitives::ed25519_verify(*request.signer, *slot, *signature->bytes_payload())) {
    return refuse(reason::bad_request, "slot signature does not verify");
  }
  auto it = blobs_.find(*key->text_payload());
  if (it != blobs_.end() && it->second.owner != *request.signer) {
    return refuse(reason::slot_owned, "the slot belongs to another device");
  }
  // The owner may overwrite its own slot. The slot is filed under the key's text, and the
  // algorithm byte of the data is not kept; blob_get sends the data back marked 'e'.
  blobs_[*key->text_payload()] = Blob{*request.signer, data->get_if<qxd::Wrapped>()->bytes};
  return reply(qxd::QxdSection("blob_put"));
}

// A read of one slot by its storage key; unsigned.
service_client::HttpReply FakeZemkService::blob_get(const ServiceRequest& request) {
  const qxd::QxdType* key = first_field_value(request.section, "key");
  if (!key || key->kind() != qxd::Kind::d) return refuse(reason::bad_request, "blob_get needs key");
  auto it = blobs_.find(*key->text_payload());
  if (it == blobs_.end()) return refuse(reason::not_found, "no such blob");
  qxd::QxdSection out("blob_data");
  out.add_value("data", qxd::QxdType::v('e', it->second.data));
  return reply(std::move(out));
}

// A signed delete: the slot signature must be the signer's, and only the owner deletes.
service_client::HttpReply FakeZemkService::blob_delete(const ServiceRequest& request) {
  if (!request.signer) return refuse(reason::bad_request, "blob_delete must be signed");
  const qxd::QxdType* key = first_field_value(request.section, "key");
  const qxd::QxdType* signature = first_field_value(request.section, "signature");
  if (!key || key->kind() != qxd::Kind::d || !signature || signature->kind() != qxd::Kind::ge) {
    return refuse(reason::bad_request, "blob_delete needs key and signature");
  }
  // The signature is checked before the slot is looked up, so a caller with a bad one gets a bad
  // request whether or not the blob exists.
  auto slot = base::base64url_decode(*key->text_payload());
  if (!slot || slot->size() != 32 ||
      !primitives::ed25519_verify(*request.signer, *slot, *signature->bytes_payload())) {
    return refuse(reason::bad_request, "slot signature does not verify");
  }
  auto it = blobs_.find(*key->text_payload());
  if (it == blobs_.end()) return refuse(reason::not_found, "no such blob");
  if (it->second.owner != *request.signer) return refuse(reason::slot_owned, "the slot belongs to another device");
  // The owner goes with the entry, so the next device to write this slot becomes its owner.
  blobs_.erase(it);
  return reply(qxd::QxdSection("blob_delete"));
}

// Both byte strings are stored without being checked, and pb_get sends them back unchanged.
void FakeZemkService::store_phonebook(const Key32& address, base::Bytes record, base::Bytes eggs) {
  std::lock_guard lock(mu_);
  phonebook_[address] = {std::move(record), std::move(eggs)};
}

service_client::HttpReply FakeZemkService::pb_get(const ServiceRequest& request) {
  // The key has to be a wrapped value marked 'r'; the two reply fields carry the same mark.
  const auto address = wrapped32(first_field_value(request.section, "key"), 'r');
  if (!address) return refuse(reason::bad_request, "pb_get needs a 32-byte key");
  auto it = phonebook_.find(*address);
  if (it == phonebook_.end()) return refuse(reason::not_found, "no record at this address");
  qxd::QxdSection out("pb_rec");
  out.add_value("rec", qxd::QxdType::v('r', it->second.first));
  out.add_value("eggs", qxd::QxdType::v('r', it->second.second));
  return reply(std::move(out));
}

service_client::HttpReply FakeZemkService::gripe_put(const ServiceRequest& request) {
  const auto id = wrapped32(first_field_value(request.section, "id"), 'g');
  const auto nonce = wrapped32(first_field_value(request.section, "nonce"), 'n');
  const qxd::QxdType* kind = first_field_value(request.section, "kind");
  const qxd::QxdType* text = first_field_value(request.section, "text");
  const auto* text_bytes = text ? text->get_if<qxd::Wrapped>() : nullptr;
  // The nonce must be there but is not kept. The kind has to be an a value and the text a wrapped
  // one marked 't', which the payload reads below depend on.
  if (!id || !nonce || !kind || kind->kind() != qxd::Kind::a || !text_bytes || text_bytes->algorithm != 't') {
    return refuse(reason::bad_request, "gripe_put needs id, nonce, kind and text");
  }
  // A second put with the same id replaces kind and text but leaves state, note and version alone,
  // so a status that was already set survives.
  Gripe& g = gripes_[*id];
  g.kind = *kind->text_payload();
  g.text = text_bytes->bytes;
  qxd::QxdSection ack("gripe_put_ack");
  ack.add_value("id", qxd::QxdType::v('g', base::Bytes(id->begin(), id->end())));
  return reply(std::move(ack));
}

// Returns the status fields and not the kind or text. Until set_gripe_status is called for the id,
// they hold whatever a new Gripe starts with.
service_client::HttpReply FakeZemkService::gripe_get(const ServiceRequest& request) {
  const auto id = wrapped32(first_field_value(request.section, "id"), 'g');
  if (!id) return refuse(reason::bad_request, "gripe_get needs a 32-byte id");
  auto it = gripes_.find(*id);
  if (it == gripes_.end()) return refuse(reason::not_found, "no such idea");
  qxd::QxdSection ack("gripe_get_ack");
  ack.add_value("state", qxd::QxdType::x(it->second.state));
  ack.add_value("note", qxd::QxdType::v('t', it->second.note));
  ack.add_value("version", qxd::QxdType::x(it->second.version));
  return reply(std::move(ack));
}

void FakeZemkService::set_gripe_status(const Key32& id, std::string state, base::Bytes note, std::string version) {
  std::lock_guard lock(mu_);
  // Creates the entry if the id is unknown, so a status can be set before the gripe arrives;
  // gripe_put then fills in kind and text.
  Gripe& g = gripes_[id];
  g.state = std::move(state);
  g.note = std::move(note);
  g.version = std::move(version);
}

std::optional<FakeZemkService::Gripe> FakeZemkService::gripe(const Key32& id) const {
  std::lock_guard lock(mu_);
  auto it = gripes_.find(id);
  if (it == gripes_.end()) return std::nullopt;
  return it->second;
}

std::optional<base::Bytes> FakeZemkService::blob(std::string_view key) const {
  std::lock_guard lock(mu_);
  // blobs_ compares with std::less<>, which allows the lookup by string_view without building a
  // string. The result is a copy, so later writes do not affect it.
  auto it = blobs_.find(key);
  if (it == blobs_.end()) return std::nullopt;
  return it->second.data;
}

}  // namespace zemk::testing
