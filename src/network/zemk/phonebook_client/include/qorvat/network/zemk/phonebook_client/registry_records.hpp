#pragma once
// The records of an identity's phonebook registry as this device writes them:
// count, slot and address records, each signed under a scheme set with its
// signatures in an eggs blob whose digest the record holds; the 16-byte form
// of addresses in them; the smallest set of slot changes for a member list.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"
#include "qxd/egg_list.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/phonebook.hpp"

namespace qorvat::network {

using PhonebookKey = ::zemk::Key32;

struct SignedPhonebookRecord {
  ::zemk::PhonebookRecord record{};
  base::Bytes eggs;  // the eggs blob
  friend bool operator==(const SignedPhonebookRecord&, const SignedPhonebookRecord&) = default;
};

// Per list its length (u16 little-endian) and the list as encode_egg_list
// writes it; an empty list is the length 0 alone.
base::Bytes build_eggs_blob(std::span<const qxd::EggList> lists);

// The error's text for a log line.
std::string phonebook_error_text(const PhonebookError& error);

// The current wall-clock time in whole ticks, a half rounded up.
std::int64_t phonebook_now(base::Clock& clock);

// Who signs records: the device's keys (full set, or Ed25519 alone) and the
// schemes to sign under (bit 1 << scheme; Ed25519 alone with a plain key).
struct RecordSigner {
  const ::zemk::DeviceSigner* keys = nullptr;
  std::uint16_t schemes = 1;
};

// Count record: its signatures and then an empty list, so its blob ends 00 00.
SignedPhonebookRecord count_record(const PhonebookKey& identity, std::uint32_t count, std::int64_t time,
                                   const RecordSigner& signer);
SignedPhonebookRecord slot_record(const PhonebookKey& identity, std::uint32_t index, const PhonebookKey& device,
                                  std::int64_t time, const RecordSigner& signer);
// The signer's own address record; `lan` takes the public address's port when read.
SignedPhonebookRecord address_record(const PhonebookKey& identity, const SocketAddr& public_address,
                                     const std::optional<IpAddr>& lan, std::int64_t time,
                                     const RecordSigner& signer);

// An IPv6 address as its 16 bytes; IPv4 a.b.c.d as ten zero bytes, FF FF, a, b, c, d.
Ipv6Octets ip_16_bytes(const IpAddr& ip);
// The address the 16 bytes and the port name (mapped IPv4 back to IPv4), when
// its IP is not all zero and the port is not 0.
std::optional<SocketAddr> usable_address(const Ipv6Octets& ip, std::uint16_t port);

// What an address record says.
struct AddressRecordView {
  PhonebookKey device{};
  std::optional<SocketAddr> address;  // when usable
  std::optional<SocketAddr> lan;      // with the public port; when the LAN IP is not all zero
};
AddressRecordView read_address_record(const ::zemk::PhonebookRecord& record);

// The slot changes that bring a registry holding `registered` (by slot) in line
// with `members`: a member that left gives its slot to the last device of the
// list, new members take slots at the end.
struct RegistryPlan {
  std::vector<PhonebookKey> desired;  // the device of each slot afterwards
  std::vector<std::uint32_t> slots;   // the slots to write, ascending
  bool count = false;                 // whether a count record is written
};
RegistryPlan plan_registry(std::span<const PhonebookKey> registered, std::optional<std::uint32_t> registered_count,
                           std::span<const PhonebookKey> members);
// The plan's records unsigned (eggs digest zero), by `signer_key`: the slot
// records in order, the count record last.
std::vector<::zemk::PhonebookRecord> registry_layouts(const RegistryPlan& plan, const PhonebookKey& identity,
                                                      std::int64_t time, const PhonebookKey& signer_key);
// The same records signed.
std::vector<SignedPhonebookRecord> registry_records(const RegistryPlan& plan, const PhonebookKey& identity,
                                                    std::int64_t time, const RecordSigner& signer);

}  // namespace qorvat::network
