#include "qorvat/network/zemk/phonebook_client/registry_records.hpp"

#include <algorithm>
#include <chrono>

#include "qxd/orven_time.hpp"

namespace qorvat::network {
namespace {

namespace f = ::zemk::record_field;
using ::zemk::PhonebookRecord;

void put_key(PhonebookRecord& r, std::size_t at, const PhonebookKey& key) {
  std::copy(key.begin(), key.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

void put_le(PhonebookRecord& r, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) r[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_le(const PhonebookRecord& r, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{r[at + i]} << (8 * i);
  return v;
}

PhonebookRecord count_layout(const PhonebookKey& identity, std::uint32_t count, std::int64_t time,
                             const PhonebookKey& signer) {
  PhonebookRecord r{};
  r[0] = ::zemk::kRecordIdentity;
  put_key(r, f::kIdentityKey, identity);
  put_le(r, f::kDeviceCount, count, 4);
  put_le(r, f::kIdentityStamp, static_cast<std::uint64_t>(time), 8);
  put_key(r, f::kCountSigner, signer);
  return r;
}

PhonebookRecord slot_layout(const PhonebookKey& identity, std::uint32_t index, const PhonebookKey& device,
                            std::int64_t time, const PhonebookKey& signer) {
  PhonebookRecord r{};
  r[0] = ::zemk::kRecordPointer;
  put_key(r, f::kIdentityKey, identity);
  put_le(r, f::kPosition, index, 4);
  put_key(r, f::kPointerDevice, device);
  put_le(r, f::kPointerStamp, static_cast<std::uint64_t>(time), 8);
  put_key(r, f::kPlaceSigner, signer);
  return r;
}

std::size_t digest_offset(const PhonebookRecord& r) {
  return r[0] == ::zemk::kRecordAddress ? f::kAddressDigest : f::kDirectoryDigest;
}

// Signs the record's message, builds its blob (a count record's with the empty
// second list) and sets the digest.
SignedPhonebookRecord sign_record(PhonebookRecord r, const RecordSigner& signer) {
  base::Bytes message;
  switch (r[0]) {
    case ::zemk::kRecordIdentity: message = ::zemk::phonebook_count_message(r); break;
    case ::zemk::kRecordPointer: message = ::zemk::phonebook_place_message(r); break;
    default: message = ::zemk::phonebook_address_message(r); break;
  }
  std::vector<qxd::EggList> lists{signer.keys->sign_with_device_keys(message, signer.schemes)};
  if (r[0] == ::zemk::kRecordIdentity) lists.emplace_back();
  SignedPhonebookRecord out;
  out.eggs = build_eggs_blob(lists);
  const ::zemk::Digest32 digest = ::zemk::phonebook_eggs_digest(out.eggs);
  std::copy(digest.begin(), digest.end(), r.begin() + static_cast<std::ptrdiff_t>(digest_offset(r)));
  out.record = r;
  return out;
}

PhonebookKey signer_key(const RecordSigner& signer) { return signer.keys->ed25519_public_key(); }

}  // namespace

base::Bytes build_eggs_blob(std::span<const qxd::EggList> lists) {
  std::vector<base::Bytes> encoded;
  encoded.reserve(lists.size());
  for (const qxd::EggList& list : lists) encoded.push_back(list.empty() ? base::Bytes{} : qxd::encode_egg_list(list));
  return ::zemk::encode_eggs_blob(encoded);
}

std::string phonebook_error_text(const PhonebookError& error) { return error.display(); }

std::int64_t phonebook_now(base::Clock& clock) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wall_now().time_since_epoch());
  return qxd::OrvenTime::ticks_from_unix_nanos(nanos.count());
}

SignedPhonebookRecord count_record(const PhonebookKey& identity, std::uint32_t count, std::int64_t time,
                                   const RecordSigner& signer) {
  return sign_record(count_layout(identity, count, time, signer_key(signer)), signer);
}

SignedPhonebookRecord slot_record(const PhonebookKey& identity, std::uint32_t index, const PhonebookKey& device,
                                  std::int64_t time, const RecordSigner& signer) {
  return sign_record(slot_layout(identity, index, device, time, signer_key(signer)), signer);
}

SignedPhonebookRecord address_record(const PhonebookKey& identity, const SocketAddr& public_address,
                                     const std::optional<IpAddr>& lan, std::int64_t time,
                                     const RecordSigner& signer) {
  PhonebookRecord r{};
  r[0] = ::zemk::kRecordAddress;
  put_key(r, f::kAddressDevice, signer_key(signer));
  put_key(r, f::kAddressOwner, identity);
  const Ipv6Octets ip = ip_16_bytes(public_address.ip);
  std::copy(ip.begin(), ip.end(), r.begin() + f::kAddressIp);
  put_le(r, f::kAddressPort, public_address.port, 2);
  if (lan) {
    const Ipv6Octets lan_ip = ip_16_bytes(*lan);
    std::copy(lan_ip.begin(), lan_ip.end(), r.begin() + f::kAddressLan);
  }
  put_le(r, f::kAddressStamp, static_cast<std::uint64_t>(time), 8);
  return sign_record(r, signer);
}

Ipv6Octets ip_16_bytes(const IpAddr& ip) {
  if (ip.is_v6) return ip.octets;
  Ipv6Octets out{};
  out[10] = 0xFF;
  out[11] = 0xFF;
  const Ipv4Octets v4 = ip.v4_octets();
  std::copy(v4.begin(), v4.end(), out.begin() + 12);
  return out;
}

std::optional<SocketAddr> usable_address(const Ipv6Octets& ip, std::uint16_t port) {
  const bool mapped = std::all_of(ip.begin(), ip.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
                      ip[10] == 0xFF && ip[11] == 0xFF;
  SocketAddr out = mapped ? SocketAddr::v4({ip[12], ip[13], ip[14], ip[15]}, port) : SocketAddr::v6(ip, port);
  const base::ByteView bytes = out.ip.bytes();
  if (port == 0 || std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
    return std::nullopt;
  }
  return out;
}

AddressRecordView read_address_record(const PhonebookRecord& record) {
  AddressRecordView view;
  std::copy_n(record.begin() + f::kAddressDevice, 32, view.device.begin());
  Ipv6Octets ip;
  Ipv6Octets lan;
  std::copy_n(record.begin() + f::kAddressIp, 16, ip.begin());
  std::copy_n(record.begin() + f::kAddressLan, 16, lan.begin());
  const auto port = static_cast<std::uint16_t>(get_le(record, f::kAddressPort, 2));
  view.address = usable_address(ip, port);
  view.lan = usable_address(lan, port);  // all zero (or 0.0.0.0): none
  return view;
}

RegistryPlan plan_registry(std::span<const PhonebookKey> registered, std::optional<std::uint32_t> registered_count,
                           std::span<const PhonebookKey> members) {
  // Sorted copies answer "is it in there" without a walk per key.
  std::vector<PhonebookKey> sorted_members(members.begin(), members.end());
  std::sort(sorted_members.begin(), sorted_members.end());
  auto is_member = [&](const PhonebookKey& k) {
    return std::binary_search(sorted_members.begin(), sorted_members.end(), k);
  };
  RegistryPlan plan;
  plan.desired.assign(registered.begin(), registered.end());
  for (std::size_t i = 0; i < plan.desired.size();) {
    if (is_member(plan.desired[i])) {
      ++i;
      continue;
    }
    plan.desired[i] = plan.desired.back();
    plan.desired.pop_back();
  }
  std::vector<PhonebookKey> placed = plan.desired;
  std::sort(placed.begin(), placed.end());
  for (const PhonebookKey& m : members) {
    if (!std::binary_search(placed.begin(), placed.end(), m)) {
      plan.desired.push_back(m);
      placed.insert(std::upper_bound(placed.begin(), placed.end(), m), m);
    }
  }
  for (std::size_t k = 0; k < plan.desired.size(); ++k) {
    if (k >= registered.size() || registered[k] != plan.desired[k]) plan.slots.push_back(static_cast<std::uint32_t>(k));
  }
  plan.count = !(registered_count && plan.slots.empty() && *registered_count == plan.desired.size());
  return plan;
}

std::vector<PhonebookRecord> registry_layouts(const RegistryPlan& plan, const PhonebookKey& identity,
                                              std::int64_t time, const PhonebookKey& signer_key) {
  std::vector<PhonebookRecord> out;
  out.reserve(plan.slots.size() + 1);
  for (std::uint32_t k : plan.slots) out.push_back(slot_layout(identity, k, plan.desired[k], time, signer_key));
  if (plan.count) {
    out.push_back(count_layout(identity, static_cast<std::uint32_t>(plan.desired.size()), time, signer_key));
  }
  return out;
}

std::vector<SignedPhonebookRecord> registry_records(const RegistryPlan& plan, const PhonebookKey& identity,
                                                    std::int64_t time, const RecordSigner& signer) {
  std::vector<SignedPhonebookRecord> out;
  for (PhonebookRecord& r : registry_layouts(plan, identity, time, signer_key(signer))) {
    out.push_back(sign_record(r, signer));
  }
  return out;
}

}  // namespace qorvat::network
