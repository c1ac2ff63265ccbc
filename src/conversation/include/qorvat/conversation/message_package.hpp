#pragma once
// The message package: the plaintext of every chat frame, one Qxd document with
// one section "msg". One table of 50 keys (in schema order) gives the schema
// that both the writer and the reader go through. Writing is closed (a key the
// schema does not define, or a value outside its key's constraint, is refused);
// reading drops undefined keys and takes from each defined key what fits its
// rule, so a peer's odd or missing field only leaves out the part that needs
// it. Every list a peer writes is read up to kMaxPackageList entries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qxd/schema.hpp"

namespace qorvat::conversation {

inline constexpr std::string_view kPackageSection = "msg";
// Entries read of one list key (weave stamps, woven values, each mark list).
// Senders write at most 2 stamps and 32 marks; the four mark lists share the
// cap, so their lengths still compare.
inline constexpr std::size_t kMaxPackageList = 256;

// The keys in schema order: the control block, the file block, then the rest.
enum class PackageKey : std::uint8_t {
  ck, cs, cts, cid, cn, cd, cnum, ctag, cset,
  fr, fh, fnm, fz, fhd,
  body, ihp, wt, refk, reft,
  bhost, bcwd, bseq, bexit, bsig, bdelta, bpn, bph, bps,
  mk, ms, ml, md, pad,
  ekn, ekx, ekh,
  ak, aw, ah, aph, apv,
  gpl, gfrom, gwa, grcpt, gbid, gera, glin, gnonce, gwrap,
};
inline constexpr std::size_t kPackageKeyCount = 50;
inline constexpr std::size_t kControlFileKeyCount = 14;  // ck ... fhd

struct PackageKeyDef {
  std::string_view key;
  qxd::TypeConstraint::Code constraint;
};

// The field table, in schema order (indexed by PackageKey).
inline constexpr std::array<PackageKeyDef, kPackageKeyCount> kPackageKeys = [] {
  using C = qxd::TypeConstraint::Code;
  return std::array<PackageKeyDef, kPackageKeyCount>{{
    {"ck", C::AnyUnsigned},
    {"cs", C::AnyUnsigned},
    {"cts", C::Any},
    {"cid", C::Any},
    {"cn", C::Any},
    {"cd", C::AnyKey},
    {"cnum", C::AnyUnsigned},
    {"ctag", C::AnyUnsigned},
    {"cset", C::AnyUnsigned},
    {"fr", C::AnyUnsigned},
    {"fh", C::AnyHash},
    {"fnm", C::Utf8Text},
    {"fz", C::AnyUnsigned},
    {"fhd", C::AnyHash},
    {"body", C::Utf8Text},
    {"ihp", C::Any},
    {"wt", C::Any},
    {"refk", C::AnyUnsigned},
    {"reft", C::Any},
    {"bhost", C::Utf8Text},
    {"bcwd", C::Utf8Text},
    {"bseq", C::AnyUnsigned},
    {"bexit", C::Any},
    {"bsig", C::AnyUnsigned},
    {"bdelta", C::AnyUnsigned},
    {"bpn", C::Utf8Text},
    {"bph", C::AnyHash},
    {"bps", C::AnyUnsigned},
    {"mk", C::AnyUnsigned},
    {"ms", C::AnyUnsigned},
    {"ml", C::AnyUnsigned},
    {"md", C::Utf8Text},
    {"pad", C::Any},
    {"ekn", C::Any},
    {"ekx", C::Any},
    {"ekh", C::Any},
    {"ak", C::AnyUnsigned},
    {"aw", C::AnyUnsigned},
    {"ah", C::AnyUnsigned},
    {"aph", C::Any},
    {"apv", C::Any},
    {"gpl", C::Any},
    {"gfrom", C::AnyHash},
    {"gwa", C::AnyHash},
    {"grcpt", C::AnyHash},
    {"gbid", C::AnyHash},
    {"gera", C::AnyUnsigned},
    {"glin", C::AnyHash},
    {"gnonce", C::AnyHash},
    {"gwrap", C::Any},
  }};
}();

constexpr std::string_view package_key(PackageKey k) { return kPackageKeys[static_cast<std::size_t>(k)].key; }
// The key of that name, if the schema defines it.
std::optional<PackageKey> find_package_key(std::string_view name);

// Appends the 14 definitions of the control and file blocks (also the "wexp"
// section's).
qxd::SectionSchema& control_fields_schema(qxd::SectionSchema& schema);
// The schema of "msg": the 50 definitions in order, none required.
qxd::SectionSchema message_package_schema();

struct ShellPigeon {
  std::string name;
  Id32 hash{};
  std::uint64_t size = 0;
  friend bool operator==(const ShellPigeon&, const ShellPigeon&) = default;
};

// The command bridge's block.
struct ShellBlock {
  std::optional<std::string> host;
  std::optional<std::string> cwd;
  std::optional<std::uint64_t> seq;
  std::optional<std::int64_t> exit;
  std::optional<std::uint64_t> signal;
  bool delta = false;
  std::optional<ShellPigeon> pigeon;
  friend bool operator==(const ShellBlock&, const ShellBlock&) = default;
};

// The key material of an era step, each part possibly empty.
struct EraKeyMaterial {
  base::Bytes mlkem;
  base::Bytes x25519;
  base::Bytes hqc;
  friend bool operator==(const EraKeyMaterial&, const EraKeyMaterial&) = default;
};

struct GroupWrap {
  Id32 recipient{};
  Id32 bundle{};
  std::uint64_t era = 0;
  Id32 lineage{};
  Id32 nonce{};
  base::SecretBytes wrapped;  // sealed key material: wiped when dropped
  friend bool operator==(const GroupWrap&, const GroupWrap&) = default;
};

// A molecule frame: what a group tells its members, riding on a chat package
// whose control is a molecule frame (ck 5, cs = kind + 1).
struct GroupBlock {
  Id32 sender{};               // the author's party id the package claims
  std::vector<Id32> woven;     // one per weave stamp, or none
  std::optional<base::Bytes> records;
  std::optional<GroupWrap> wrap;
  friend bool operator==(const GroupBlock&, const GroupBlock&) = default;
};

// What a package holds: what the writer is given and the reader gives back.
struct ParsedPackage {
  std::string body;
  Id32 incorporated_hp{};  // all zero when absent
  std::vector<std::int64_t> weave_stamps;
  std::uint8_t ref_kind = 0;  // 0: no reference
  std::int64_t ref_ts = 0;
  std::optional<ShellBlock> shell;
  std::vector<RowMark> marks;
  std::optional<EraKeyMaterial> era_keys;
  std::optional<RowAttachment> attachment;
  base::Bytes attach_pv;
  std::optional<GroupBlock> group;
  std::optional<ControlValue> control;
  std::optional<RowFile> file;
  friend bool operator==(const ParsedPackage&, const ParsedPackage&) = default;
};

// The readable text of a schema refusal.
std::string schema_error_text(const qxd::QxdSchemaError& error);

// Sets the control block: ck and cs always, then each present part of
// cts, cid, cn, cd, cnum, ctag, cset in that order. The first refusal's text on failure.
std::expected<void, std::string> encode_control_fields(qxd::TypedSection& section, const ControlValue& control);
// Sets the file block: fr (role + 1), fh, fnm, fz, and fhd when the file has a head.
std::expected<void, std::string> encode_file_fields(qxd::TypedSection& section, const RowFile& file);

// The package section with the fields set in the sender's order (empty byte
// strings and absent parts left out; `pad` only when not empty).
std::expected<qxd::TypedSection, std::string> message_package_section(const ParsedPackage& package,
                                                                      base::ByteView pad);
// The whole document, created at `time` (ticks).
std::expected<base::Bytes, std::string> build_message_package(const ParsedPackage& package, base::ByteView pad,
                                                              std::int64_t time);

// Reads a decrypted package: "message package failed verified read: {}" when
// the header does not verify, there is no "msg" or a value breaks its key's
// constraint; "package missing body" when the first body field holds no text.
std::expected<ParsedPackage, std::string> parse_message_package(base::ByteView doc);

// The first value of the first field named `key`, or none.
const qxd::QxdType* first_value(std::span<const qxd::QxdField> fields, std::string_view key);
// For each field named `key`, in order, its first value when unsigned; at most `cap`.
std::vector<std::uint64_t> read_u64_list(std::span<const qxd::QxdField> fields, std::string_view key,
                                         std::size_t cap = kMaxPackageList);
// The control block of a field list, converted with decode_control_value.
std::optional<ControlValue> decode_control_fields(std::span<const qxd::QxdField> fields);
// Pairs the lists by position; none when their lengths differ. A kind above
// 255, or a start, length or end past 32 bits, drops that one mark.
std::vector<RowMark> zip_marks(std::span<const std::uint64_t> kinds, std::span<const std::uint64_t> starts,
                               std::span<const std::uint64_t> lengths, std::span<const std::string> texts);

}  // namespace qorvat::conversation
