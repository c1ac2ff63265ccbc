#include "qorvat/network/zemk/phonebook_client/registry_tasks.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "base/bytes.hpp"
#include "logging/log.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "zemk/phonebook_devices.hpp"

namespace qorvat::network {
namespace {

namespace f = ::zemk::record_field;
using ::zemk::PhonebookRecord;
using logging::LogValue;

std::uint32_t slot_index(const PhonebookRecord& r) { return base::load_u32_le(r.data() + f::kPosition); }

// A document of one unsigned section, stamped by the clock.
std::expected<base::Bytes, PhonebookError> request_document(qxd::QxdSection section, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(section));
  auto document = builder.build();
  if (!document) return std::unexpected(PhonebookError::network("build: " + document.error()));
  return std::move(*document);
}

// Every byte-string value of the fields named `name`.
std::vector<const base::Bytes*> byte_values(const std::vector<qxd::QxdField>& fields, std::string_view name) {
  std::vector<const base::Bytes*> out;
  for (const qxd::QxdField& field : fields) {
    if (field.name != name) continue;
    for (const qxd::QxdType& v : field.values) {
      if (const auto* w = v.get_if<qxd::Wrapped>()) out.push_back(&w->bytes);
    }
  }
  return out;
}

}  // namespace

std::optional<FetchedRegistry> read_registry_reply(base::ByteView body, const qxd::PinnedKey& service_key) {
  const qxd::SectionSchema schema{"pb_devices", {qxd::FieldSpec{"rec"}, qxd::FieldSpec{"eggs"}}, std::nullopt};
  auto section = qxd::read_typed_section(schema, body, service_key);
  if (!section) return std::nullopt;
  FetchedRegistry out;
  for (const base::Bytes* eggs : byte_values(section->fields, "eggs")) {
    if (eggs->size() <= ::zemk::kMaxEggsBlobSize) out.directory.eggs[::zemk::phonebook_eggs_digest(*eggs)] = *eggs;
  }
  for (const base::Bytes* rec : byte_values(section->fields, "rec")) {
    if (rec->size() != ::zemk::kPhonebookRecordSize) continue;
    PhonebookRecord r;
    std::copy(rec->begin(), rec->end(), r.begin());
    switch (r[0]) {
      case ::zemk::kRecordIdentity: out.directory.head = r; break;
      case ::zemk::kRecordPointer: out.directory.pointers.push_back(r); break;
      case ::zemk::kRecordAddress: out.addresses.push_back(r); break;
      default: break;
    }
  }
  auto& slots = out.directory.pointers;
  std::stable_sort(slots.begin(), slots.end(),
                   [](const PhonebookRecord& a, const PhonebookRecord& b) { return slot_index(a) < slot_index(b); });
  // The count bounds the valid slots: records left beyond it by a shrink are stale.
  if (out.directory.head) {
    const std::uint32_t count = base::load_u32_le(out.directory.head->data() + f::kDeviceCount);
    std::erase_if(slots, [&](const PhonebookRecord& r) { return slot_index(r) >= count; });
  }
  return out;
}

std::expected<RegistrySnapshot, PhonebookError> check_registry(const ::zemk::PhonebookDirectory& directory,
                                                               std::span<const PhonebookRecord> addresses,
                                                               const PhonebookKey& identity,
                                                               const std::map<PhonebookKey, ::zemk::KeyBundle>& devices) {
  auto key_set = [&devices](::zemk::KeyView32 signer) -> const ::zemk::KeyBundle* {
    PhonebookKey key;
    std::copy(signer.begin(), signer.end(), key.begin());
    const auto it = devices.find(key);
    return it == devices.end() ? nullptr : &it->second;
  };
  if (!::zemk::verify_phonebook_directory(directory, identity, key_set)) {
    return std::unexpected(PhonebookError::bad_record());
  }
  RegistrySnapshot snapshot;
  snapshot.slots = directory.pointers;
  snapshot.count = directory.head;
  const std::vector<::zemk::Digest32> listed = ::zemk::phonebook_record_keys(snapshot.slots);
  for (const PhonebookRecord& r : addresses) {
    const PhonebookKey device = read_address_record(r).device;
    if (std::find(listed.begin(), listed.end(), device) == listed.end()) continue;
    if (!std::equal(identity.begin(), identity.end(), r.begin() + f::kAddressOwner)) continue;
    const base::Bytes* eggs = ::zemk::phonebook_lookup(directory.eggs, r);
    if (eggs == nullptr) continue;
    // A member's record may carry eggs of every scheme it declared.
    const ::zemk::KeyBundle* keys = key_set(device);
    const bool verified = keys != nullptr ? ::zemk::verify_phonebook_signature(r, *eggs, 0, 1, device,
                                                                                ::zemk::phonebook_address_message(r), *keys)
                                          : ::zemk::verify_address_record(r, *eggs);
    if (verified) snapshot.addresses.push_back(r);
  }
  return snapshot;
}

boost::asio::awaitable<std::expected<std::optional<::zemk::FoldedFleetChain>, ::zemk::FleetFetchError>>
fetch_fleet_chain(PhonebookEnv env, PhonebookKey identity) {
  // A named function type: a coroutine frame cannot hold a lambda here.
  std::function<std::expected<std::optional<::zemk::FoldedFleetChain>, ::zemk::FleetFetchError>()> fetch =
      std::bind(&::zemk::fetch_folded_fleet_chain, env.endpoint, identity, std::ref(*env.clock));
  if (env.runtime == nullptr) co_return fetch();
  co_return co_await env.runtime->spawn_blocking(std::move(fetch));
}

boost::asio::awaitable<std::uint16_t> phonebook_scheme_set(PhonebookEnv env, PhonebookKey identity,
                                                           PhonebookKey device) {
  auto chain = co_await fetch_fleet_chain(env, identity);
  if (!chain || !*chain) co_return 1;
  const ::zemk::FleetFold& fold = (*chain)->fold;
  if (std::find(fold.members.begin(), fold.members.end(), device) == fold.members.end()) co_return 1;
  co_return ::zemk::fleet_device_schemes((*chain)->ops, device);
}

boost::asio::awaitable<std::expected<RegistrySnapshot, PhonebookError>> phonebook_fetch_task(PhonebookEnv env,
                                                                                             PhonebookKey identity) {
  qxd::QxdSection section("pb_devices");
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(identity.begin(), identity.end())));
  auto document = request_document(std::move(section), *env.clock);
  if (!document) co_return std::unexpected(std::move(document.error()));
  auto body = co_await phonebook_request(env.endpoint, std::move(*document));
  if (!body) co_return std::unexpected(std::move(body.error()));
  auto fetched = read_registry_reply(*body, env.endpoint.service_key);
  if (!fetched) co_return std::unexpected(PhonebookError::no_record());

  std::map<PhonebookKey, ::zemk::KeyBundle> devices;
  const ::zemk::PhonebookDirectory& directory = fetched->directory;
  if (directory.head || !directory.pointers.empty()) {
    // Signatures prove only which keys signed: those keys must be the identity's devices now.
    auto chain = co_await fetch_fleet_chain(env, identity);
    if (!chain && !chain.error().fold_error) {
      co_return std::unexpected(PhonebookError::network("fleet: " + chain.error().message));
    }
    if (chain && *chain) devices = ::zemk::fleet_member_key_sets((*chain)->fold);
  }
  co_return check_registry(directory, fetched->addresses, identity, devices);
}

boost::asio::awaitable<std::expected<void, PhonebookError>> phonebook_put_task(PhonebookEnv env,
                                                                               PhonebookRecord record,
                                                                               base::Bytes eggs) {
  qxd::QxdSection section("pb_put");
  section.add_value("rec", qxd::QxdType::v('r', base::Bytes(record.begin(), record.end())));
  section.add_value("eggs", qxd::QxdType::v('r', std::move(eggs)));
  auto document = request_document(std::move(section), *env.clock);
  if (!document) co_return std::unexpected(std::move(document.error()));
  auto body = co_await phonebook_request(env.endpoint, std::move(*document));
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return std::expected<void, PhonebookError>{};
}

boost::asio::awaitable<void> phonebook_registry_task(PhonebookEnv env, std::vector<PhonebookKey> members,
                                                     std::shared_ptr<const ::zemk::DeviceSigner> keys,
                                                     PhonebookKey identity) {
  std::vector<PhonebookKey> registered;
  std::optional<std::uint32_t> registered_count;
  if (auto fetched = co_await phonebook_fetch_task(env, identity)) {
    registered = ::zemk::phonebook_record_keys(fetched->slots);
    if (fetched->count) registered_count = base::load_u32_le(fetched->count->data() + f::kDeviceCount);
  }
  const PhonebookKey our_key = keys->ed25519_public_key();
  const RecordSigner signer{keys.get(), co_await phonebook_scheme_set(env, identity, our_key)};
  const std::int64_t time = phonebook_now(*env.clock);
  const RegistryPlan plan = plan_registry(registered, registered_count, members);
  const std::vector<SignedPhonebookRecord> records = registry_records(plan, identity, time, signer);
  if (records.empty()) co_return;

  std::size_t written = 0;
  for (const SignedPhonebookRecord& r : records) {
    auto put = co_await phonebook_put_task(env, r.record, r.eggs);
    if (put) {
      ++written;
    } else {
      logging::info("PHONEBOOK: registry write skipped ({})", {LogValue::of_text(phonebook_error_text(put.error()))});
    }
  }
  logging::info("PHONEBOOK: primary registry converged \u2014 {}/{} record(s) written for a {}-device fold",
                {LogValue::of_unsigned(written), LogValue::of_unsigned(records.size()),
                 LogValue::of_unsigned(members.size())});
}

}  // namespace qorvat::network
