// What the in-process service keeps, written as one document and read back.
// One section per kept item; every byte string (texts too) is a wrapped `v`
// value, so an empty text or an odd byte reads back as it was written.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.hpp"
#include "qxd/builder.hpp"
#include "qxd/document.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdSection;
using qxd::QxdType;

// The algorithm byte is written as 0, and bytes_of hands the bytes back without looking at it, so
// it carries nothing in the kept state. The overloads build a value from a copy of their input, so
// the document does not lean on the stores once it is built.
QxdType raw(base::ByteView bytes) { return QxdType::v(0, base::Bytes(bytes.begin(), bytes.end())); }
QxdType raw(std::string_view text) { return QxdType::v(0, base::Bytes(text.begin(), text.end())); }
QxdType raw(const Key32& key) { return raw(base::ByteView(key.data(), key.size())); }

// Replaces whatever fields the new section has, keeping the given order and repeated names. Fleet
// and registry sections need both, since they hold several fields under one name.
QxdSection section(std::string name, std::vector<QxdField> fields) {
  QxdSection s(std::move(name));
  s.fields = std::move(fields);
  return s;
}

// Reading: each step names what it missed.
using Read = std::expected<void, std::string>;

// Finds the first field with this name and does not look further, so repeated fields such as op,
// slot and addr are read by looping over s.fields instead. The pointer leads into s and holds only
// while s and its field list are left alone.
const QxdField* field_of(const QxdSection& s, std::string_view name) {
  auto it = std::find_if(s.fields.begin(), s.fields.end(), [&](const QxdField& f) { return f.name == name; });
  return it == s.fields.end() ? nullptr : &*it;
}

// Any wrapped value passes, whatever its algorithm byte; another kind, such as a number, gives an
// error that names the place from what. The result is a copy, so callers may move from it while
// the parsed section stays whole.
std::expected<base::Bytes, std::string> bytes_of(const QxdType& value, std::string_view what) {
  const auto* wrapped = value.get_if<qxd::Wrapped>();
  if (wrapped == nullptr) return std::unexpected("kept state: " + std::string(what) + " is not a byte string");
  return wrapped->bytes;
}

std::expected<base::Bytes, std::string> bytes_in(const QxdSection& s, std::string_view name, std::size_t at = 0) {
  const QxdField* f = field_of(s, name);
  // A missing field and a field with too few values give the same error. With the default at of 0,
  // a field without values fails because 0 <= 0, and values after the first are ignored.
  if (f == nullptr || f->values.size() <= at) {
    return std::unexpected("kept state: " + s.name + " has no " + std::string(name));
  }
  return bytes_of(f->values[at], s.name + "." + std::string(name));
}

// Takes the result of an earlier read rather than plain bytes, so a failed read passes through
// with its own message and the calls can be nested, as in fixed<32>(bytes_in(s, name), what). The
// length must match exactly: with N = 32, both 31 and 33 bytes are errors, and nothing is padded
// or cut.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, std::string> fixed(std::expected<base::Bytes, std::string> bytes,
                                                                std::string_view what) {
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() != N) return std::unexpected("kept state: " + std::string(what) + " is not " + std::to_string(N) + " bytes");
  std::array<std::uint8_t, N> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

// The bytes become text with no check of their encoding, just as raw wrote them.
std::expected<std::string, std::string> text_in(const QxdSection& s, std::string_view name) {
  auto bytes = bytes_in(s, name);
  if (!bytes) return std::unexpected(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

std::expected<std::uint64_t, std::string> number_in(const QxdSection& s, std::string_view name) {
  const QxdField* f = field_of(s, name);
  // A missing field, a field without values and a value that as_u64 does not accept all end as
  // nullopt, so the one error below covers the three cases.
  std::optional<std::uint64_t> n = f != nullptr && !f->values.empty() ? f->values.front().as_u64() : std::nullopt;
  if (!n) return std::unexpected("kept state: " + s.name + " has no number " + std::string(name));
  return *n;
}

// A record and its eggs, as one field: (record, eggs).
QxdField registry_field(std::string name, const FakeZemkService::RegistryRecord& r, std::optional<QxdType> index = {}) {
  QxdField f{std::move(name), {}};
  // The optional leading value shifts the record by one place: a count field is (record, eggs),
  // while slot and addr fields are (index or device, record, eggs). registry_record has to be
  // called with the matching at, 0 for the first shape and 1 for the second.
  if (index) f.values.push_back(std::move(*index));
  f.values.push_back(raw(base::ByteView(r.record.data(), r.record.size())));
  f.values.push_back(raw(base::ByteView(r.eggs)));
  return f;
}

std::expected<FakeZemkService::RegistryRecord, std::string> registry_record(const QxdField& f, std::size_t at) {
  // The exact size test comes before the indexing, so values at and at + 1 exist below. With at =
  // 1 a slot needs three values; two or four are an error.
  if (f.values.size() != at + 2) return std::unexpected("kept state: registry " + f.name + " is not a record and its eggs");
  auto record = fixed<kPhonebookRecordSize>(bytes_of(f.values[at], "registry record"), "a registry record");
  auto eggs = bytes_of(f.values[at + 1], "registry eggs");
  if (!record) return std::unexpected(record.error());
  if (!eggs) return std::unexpected(eggs.error());
  return FakeZemkService::RegistryRecord{*record, std::move(*eggs)};
}

}  // namespace

// Holds mu_ for the whole walk so that the stores written agree with each other. Sets and maps are
// walked in key order and announced_ in list order, which keeps the output repeatable. The request
// log, injected faults, scripted refusals, released devices and handlers are not written, and
// load_state leaves them as they are.
base::Bytes FakeZemkService::save_state() const {
  std::scoped_lock lock(mu_);
  // No creation time: the same state is the same bytes.
  qxd::QxdBuilder doc = qxd::QxdBuilder::without_creation_time();
  {
    // The two key sets are written even when empty, as a section whose k field has no values;
    // keys_into reads that as an empty set.
    QxdField seen{"k", {}};
    for (const Key32& k : seen_signed_) seen.values.push_back(raw(k));
    QxdField proofs{"k", {}};
    for (const Key32& k : announced_proofs_) proofs.values.push_back(raw(k));
    doc.add_section(section("taken", {std::move(seen)}));
    doc.add_section(section("proofs", {std::move(proofs)}));
  }
  for (const auto& [hp, ops] : fleet_chains_) {
    std::vector<QxdField> fields{{"hp", {raw(hp)}}};
    // The values of an op go out as they are held, without decoding, so a chain that does not
    // decode is kept too. The order of the op fields is the order of the chain.
    for (const auto& op : ops) fields.push_back({"op", op});
    doc.add_section(section("fleet", std::move(fields)));
  }
  for (const auto& [key, blob] : blobs_) {
    doc.add_section(section("blob", {{"key", {raw(std::string_view(key))}},
                                     {"owner", {raw(blob.owner)}},
                                     {"data", {raw(base::ByteView(blob.data))}}}));
  }
  // Both stores have the same type, so one loop writes them; the pointers avoid copying the maps
  // into the list.
  for (const auto& [name, slots] : {std::pair{"fstate", &fstates_}, std::pair{"fanout", &fanouts_}}) {
    for (const auto& [k, data] : *slots) {
      doc.add_section(section(name, {{"k", {raw(k)}}, {"data", {raw(base::ByteView(data))}}}));
    }
  }
  for (const auto& [address, kept] : phonebook_) {
    doc.add_section(section("phonebook", {{"k", {raw(address)}},
                                          {"rec", {raw(base::ByteView(kept.first))}},
                                          {"eggs", {raw(base::ByteView(kept.second))}}}));
  }
  for (const auto& [identity, registry] : registries_) {
    std::vector<QxdField> fields{{"id", {raw(identity)}}};
    if (registry.count) fields.push_back(registry_field("count", *registry.count));
    for (const auto& [index, r] : registry.slots) fields.push_back(registry_field("slot", r, QxdType::u6(index)));
    for (const auto& [device, r] : registry.addresses) fields.push_back(registry_field("addr", r, raw(device)));
    doc.add_section(section("registry", std::move(fields)));
  }
  for (const auto& [id, g] : gripes_) {
    doc.add_section(section("gripe", {{"id", {raw(id)}},
                                      {"kind", {raw(std::string_view(g.kind))}},
                                      {"text", {raw(base::ByteView(g.text))}},
                                      {"state", {raw(std::string_view(g.state))}},
                                      {"note", {raw(base::ByteView(g.note))}},
                                      {"version", {raw(std::string_view(g.version))}}}));
  }
  for (const Announced& a : announced_) {
    std::vector<QxdField> fields{{"challenge", {raw(a.challenge)}},
                                 {"proof", {raw(a.handle_proof)}},
                                 {"port", {QxdType::u6(a.port)}},
                                 {"values", {QxdType::u6(a.values)}},
                                 {"payload", {raw(base::ByteView(a.payload))}}};
    // An unset optional is written as no field at all, not as an empty value, because load_state
    // takes the presence of ip or avatar as the sign that there is something to read.
    if (a.local_ip) fields.push_back({"ip", {raw(base::ByteView(a.local_ip->data(), a.local_ip->size()))}});
    if (a.avatar_key) fields.push_back({"avatar", {raw(*a.avatar_key)}});
    doc.add_section(section("announced", std::move(fields)));
  }
  for (const auto& [hp, events] : inboxes_) {
    // Events are already document values, so they become the values of one field without being
    // wrapped by raw.
    doc.add_section(section("inbox", {{"hp", {raw(hp)}}, {"events", events}}));
  }
  for (const auto& [k, data] : diagnostic_logs_) {
    doc.add_section(section("diagnostic", {{"k", {raw(k)}}, {"data", {raw(base::ByteView(data))}}}));
  }
  auto built = doc.build();
  // The dereference below relies on ensure not returning when the build failed.
  base::ensure(built.has_value(), "the service's kept state builds");
  return std::move(*built);
}

// Replaces the stores as a whole rather than merging, so a store with no section in the document
// ends up empty. Sections may come in any order. When two share a key, the later one wins for
// stores such as blobs, while fleet ops and registry slots gather under the one key.
std::expected<void, std::string> FakeZemkService::load_state(base::ByteView document) {
  auto sections = qxd::parse_qxd_document(document);
  if (!sections) return std::unexpected("kept state: " + sections.error());

  // Everything is read into fresh stores first; the service changes only when all of it reads.
  std::set<Key32> seen, proofs;
  std::map<Key32, std::vector<std::vector<QxdType>>> chains;
  std::map<std::string, Blob, std::less<>> blobs;
  std::map<Key32, base::Bytes> fstates, fanouts, logs;
  std::map<Key32, std::pair<base::Bytes, base::Bytes>> phonebook;
  std::map<Key32, PhonebookRegistry> registries;
  std::map<Key32, Gripe> gripes;
  std::vector<Announced> announced;
  std::map<Key32, std::vector<QxdType>> inboxes;

  auto key_in = [](const QxdSection& s, std::string_view name) {
    return fixed<32>(bytes_in(s, name), s.name + "." + std::string(name));
  };
  // A section without a k field counts as an empty set, but one key of the wrong length fails the
  // whole load. A repeated key is stored once.
  auto keys_into = [](const QxdSection& s, std::set<Key32>& into) -> Read {
    const QxdField* f = field_of(s, "k");
    if (f == nullptr) return {};
    for (const QxdType& v : f->values) {
      auto k = fixed<32>(bytes_of(v, s.name), s.name);
      if (!k) return std::unexpected(k.error());
      into.insert(*k);
    }
    return {};
  };
  auto slot_into = [&](const QxdSection& s, std::map<Key32, base::Bytes>& into) -> Read {
    auto k = key_in(s, "k");
    auto data = bytes_in(s, "data");
    if (!k) return std::unexpected(k.error());
    if (!data) return std::unexpected(data.error());
    into[*k] = std::move(*data);
    return {};
  };

  for (const QxdSection& s : *sections) {
    // Starts as success. Branches that call keys_into or slot_into leave their result here for the
    // test at the end of the loop; the others return their errors directly.
    Read read;
    if (s.name == "taken") {
      read = keys_into(s, seen);
    } else if (s.name == "proofs") {
      read = keys_into(s, proofs);
    } else if (s.name == "fleet") {
      auto hp = key_in(s, "hp");
      if (!hp) return std::unexpected(hp.error());
      // The entry is created before any op is read, so a fleet section with no ops comes back as
      // an empty chain rather than as no fleet. fleet_get tells the two apart: it answers
      // not_found only when the entry is missing.
      auto& ops = chains[*hp];
      for (const QxdField& f : s.fields) {
        if (f.name == "op") ops.push_back(f.values);
      }
    } else if (s.name == "blob") {
      auto key = text_in(s, "key");
      auto owner = key_in(s, "owner");
      auto data = bytes_in(s, "data");
      if (!key) return std::unexpected(key.error());
      if (!owner) return std::unexpected(owner.error());
      if (!data) return std::unexpected(data.error());
      blobs[*key] = Blob{*owner, std::move(*data)};
    } else if (s.name == "fstate") {
      read = slot_into(s, fstates);
    } else if (s.name == "fanout") {
      read = slot_into(s, fanouts);
    } else if (s.name == "diagnostic") {
      read = slot_into(s, logs);
    } else if (s.name == "phonebook") {
      auto k = key_in(s, "k");
      auto rec = bytes_in(s, "rec");
      auto eggs = bytes_in(s, "eggs");
      if (!k) return std::unexpected(k.error());
      if (!rec) return std::unexpected(rec.error());
      if (!eggs) return std::unexpected(eggs.error());
      phonebook[*k] = {std::move(*rec), std::move(*eggs)};
    } else if (s.name == "registry") {
      auto id = key_in(s, "id");
      if (!id) return std::unexpected(id.error());
      // Fields of a registry may come in any order, and names other than count, slot and addr are
      // skipped without an error.
      PhonebookRegistry& registry = registries[*id];
      for (const QxdField& f : s.fields) {
        if (f.name == "count") {
          auto r = registry_record(f, 0);
          if (!r) return std::unexpected(r.error());
          registry.count = std::move(*r);
        } else if (f.name == "slot") {
          auto index = f.values.empty() ? std::nullopt : f.values.front().as_u64();
          auto r = registry_record(f, 1);
          // The index must fit the 32-bit slot key: 0x1'0000'0000 would turn into 0 in the cast
          // below and overwrite slot 0.
          if (!index || *index > 0xFFFF'FFFF) return std::unexpected(std::string("kept state: a registry slot has no index"));
          if (!r) return std::unexpected(r.error());
          registry.slots[static_cast<std::uint32_t>(*index)] = std::move(*r);
        } else if (f.name == "addr") {
          // front() needs at least one value, so this test comes first; registry_record then
          // checks for exactly three.
          if (f.values.empty()) return std::unexpected(std::string("kept state: a registry address has no device"));
          auto device = fixed<32>(bytes_of(f.values.front(), "registry device"), "a registry device");
          auto r = registry_record(f, 1);
          if (!device) return std::unexpected(device.error());
          if (!r) return std::unexpected(r.error());
          registry.addresses[*device] = std::move(*r);
        }
      }
    } else if (s.name == "gripe") {
      auto id = key_in(s, "id");
      auto kind = text_in(s, "kind");
      auto text = bytes_in(s, "text");
      auto state = text_in(s, "state");
      auto note = bytes_in(s, "note");
      auto version = text_in(s, "version");
      if (!id) return std::unexpected(id.error());
      if (!kind || !text || !state || !note || !version) return std::unexpected("kept state: gripe is missing a field");
      gripes[*id] = Gripe{std::move(*kind), std::move(*text), std::move(*state), std::move(*note), std::move(*version)};
    } else if (s.name == "announced") {
      Announced a;
      auto challenge = key_in(s, "challenge");
      auto proof = key_in(s, "proof");
      auto port = number_in(s, "port");
      auto values = number_in(s, "values");
      auto payload = bytes_in(s, "payload");
      if (!challenge || !proof || !port || !values || !payload) {
        return std::unexpected("kept state: announced is missing a field");
      }
      a.challenge = *challenge;
      a.handle_proof = *proof;
      a.port = *port;
      a.values = static_cast<std::size_t>(*values);
      a.payload = std::move(*payload);
      // Presence is tested first so that a missing ip leaves local_ip unset, while one that is
      // there but not four bytes long fails the load.
      if (field_of(s, "ip") != nullptr) {
        auto ip = fixed<4>(bytes_in(s, "ip"), "announced.ip");
        if (!ip) return std::unexpected(ip.error());
        a.local_ip = *ip;
      }
      if (field_of(s, "avatar") != nullptr) {
        auto avatar = key_in(s, "avatar");
        if (!avatar) return std::unexpected(avatar.error());
        a.avatar_key = *avatar;
      }
      announced.push_back(std::move(a));
    } else if (s.name == "inbox") {
      auto hp = key_in(s, "hp");
      const QxdField* events = field_of(s, "events");
      if (!hp) return std::unexpected(hp.error());
      // A section without an events field adds no inbox and is not an error.
      if (events != nullptr) inboxes[*hp] = events->values;
    }
    // Sections of a later kind are passed over.
    if (!read) return std::unexpected(read.error());
  }

  // Reading used local stores alone, so other threads could go on using the service until here.
  // Holding mu_ over all the moves keeps them from seeing, say, new blobs beside old fleet chains.
  std::scoped_lock lock(mu_);
  seen_signed_ = std::move(seen);
  announced_proofs_ = std::move(proofs);
  fleet_chains_ = std::move(chains);
  blobs_ = std::move(blobs);
  fstates_ = std::move(fstates);
  fanouts_ = std::move(fanouts);
  diagnostic_logs_ = std::move(logs);
  phonebook_ = std::move(phonebook);
  registries_ = std::move(registries);
  gripes_ = std::move(gripes);
  announced_ = std::move(announced);
  inboxes_ = std::move(inboxes);
  return {};
}

}  // namespace zemk::testing
