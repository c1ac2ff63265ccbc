// The in-process service's phonebook registries: "pb_put" and "pb_devices".
#include <algorithm>

#include "first_value.hpp"
#include "zemk/phonebook_devices.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {
namespace {

namespace f = record_field;

// Copies without a bounds check: at + 32 must not pass the end of the record.
Key32 key_at(const PhonebookRecord& r, std::size_t at) {
  Key32 k;
  std::copy_n(r.begin() + static_cast<std::ptrdiff_t>(at), 32, k.begin());
  return k;
}

std::optional<base::Bytes> wrapped_bytes(const qxd::QxdType* value) {
  const auto* w = value ? value->get_if<qxd::Wrapped>() : nullptr;
  if (!w) return std::nullopt;
  return w->bytes;
}

}  // namespace

// Files a record by its first byte without verifying it: one count per identity, one pointer per
// position, one address per device. A newer record for the same place replaces the older one.
void FakeZemkService::store_registry_record(const Key32& identity, const PhonebookRecord& record, base::Bytes eggs) {
  std::lock_guard lock(mu_);
  PhonebookRegistry& registry = registries_[identity];
  RegistryRecord stored{record, std::move(eggs)};
  switch (record[0]) {
    case kRecordIdentity: registry.count = std::move(stored); break;
    // The position is a little-endian 32-bit number: bytes 02 01 00 00 mean slot 258.
    case kRecordPointer: registry.slots[base::load_u32_le(record.data() + f::kPosition)] = std::move(stored); break;
    case kRecordAddress: {
      const Key32 device = key_at(record, f::kAddressDevice);
      // Address records are also filed under their hash. The eggs are copied here before the next
      // line moves stored away, so the two lines can't be swapped.
      phonebook_[*phonebook_record_hash(record)] = {base::Bytes(record.begin(), record.end()), stored.eggs};
      registry.addresses[device] = std::move(stored);
      break;
    }
    default: break;
  }
}

// Returns a copy, so callers can walk it without the lock; an unknown identity gives an empty
// registry.
FakeZemkService::PhonebookRegistry FakeZemkService::phonebook_registry(const Key32& identity) const {
  std::lock_guard lock(mu_);
  auto it = registries_.find(identity);
  return it == registries_.end() ? PhonebookRegistry{} : it->second;
}

// Holds what pb_put accepted, in order, including records replaced since. Records placed through
// store_registry_record directly are not in it.
std::vector<FakeZemkService::RegistryRecord> FakeZemkService::phonebook_writes() const {
  std::lock_guard lock(mu_);
  return phonebook_writes_;
}

// The record's first byte decides who must have signed. An address record is verified by itself
// and filed under the owner it names; a count or pointer must be signed by a device in the fleet
// of the identity it names. Nothing is stored before verification succeeds.
service_client::HttpReply FakeZemkService::pb_put(const ServiceRequest& request) {
  const auto rec = wrapped_bytes(detail::first_value(request.section, "rec"));
  auto eggs = wrapped_bytes(detail::first_value(request.section, "eggs"));
  if (!rec || !eggs || rec->size() != kPhonebookRecordSize || eggs->size() > kMaxEggsBlobSize) {
    return refuse(reason::bad_request, "pb_put needs a 256-byte rec and its eggs");
  }
  PhonebookRecord record;
  std::copy(rec->begin(), rec->end(), record.begin());
  Key32 identity{};
  if (record[0] == kRecordAddress) {
    if (!verify_address_record(record, *eggs)) return refuse(reason::bad_request, "address record does not verify");
    identity = key_at(record, f::kAddressOwner);
  } else if (record[0] == kRecordIdentity || record[0] == kRecordPointer) {
    identity = key_at(record, f::kIdentityKey);
    const bool count = record[0] == kRecordIdentity;
    const Key32 signer = key_at(record, count ? f::kCountSigner : f::kPlaceSigner);
    // Stays empty when the identity has no chain or the chain doesn't fold, so both cases end as
    // not_member below.
    std::map<Key32, KeyBundle> devices;
    if (const auto chain = fleet_chain(identity)) {
      if (const auto fold = fold_fleet_chain(*chain)) devices = fleet_member_key_sets(*fold);
    }
    const auto keys = devices.find(signer);
    if (keys == devices.end()) return refuse(reason::not_member, "signer is not a member of this fleet");
    const base::Bytes message = count ? phonebook_count_message(record) : phonebook_place_message(record);
    if (!verify_phonebook_signature(record, *eggs, 0, count ? 2 : 1, signer, message, keys->second)) {
      return refuse(reason::bad_request, "record does not verify");
    }
  } else {
    return refuse(reason::bad_request, "unknown record kind");
  }
  // Passes a copy of the eggs, since the write log below moves them; the order matters.
  store_registry_record(identity, record, *eggs);
  {
    std::lock_guard lock(mu_);
    phonebook_writes_.push_back({record, std::move(*eggs)});
  }
  return reply(qxd::QxdSection("pb_put"));
}

// rec and eggs are parallel lists: the eggs at an index belong to the record at the same index.
// One count, two pointers and one address give four entries in each, in that order.
service_client::HttpReply FakeZemkService::pb_devices(const ServiceRequest& request) {
  const auto identity = detail::hp_field(request.section);
  if (!identity) return refuse(reason::bad_request, "pb_devices needs hp");
  const PhonebookRegistry registry = phonebook_registry(*identity);
  std::vector<qxd::QxdType> recs;
  std::vector<qxd::QxdType> eggs;
  auto add = [&](const RegistryRecord& r) {
    recs.push_back(qxd::QxdType::v('r', base::Bytes(r.record.begin(), r.record.end())));
    eggs.push_back(qxd::QxdType::v('r', r.eggs));
  };
  if (registry.count) add(*registry.count);
  for (const auto& [index, r] : registry.slots) add(r);
  for (const auto& [device, r] : registry.addresses) add(r);
  qxd::QxdSection out("pb_devices");
  // An empty registry is a normal reply without either field, not a refusal.
  if (!recs.empty()) {
    out.add_field("rec", std::move(recs));
    out.add_field("eggs", std::move(eggs));
  }
  return reply(std::move(out));
}

}  // namespace zemk::testing
