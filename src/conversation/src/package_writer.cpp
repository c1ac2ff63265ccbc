/*
 * Turns a parsed package into a typed section and then into document bytes. Values go through a
 * setter that checks them against the schema and remembers its first refusal, so a run of sets
 * needs one status check at its end. The control and file encoders each use a setter of their own
 * over the same section, so they run after the main setter's status has been checked. The finished
 * fields then move into a plain section for the builder.
 */
#include <utility>

#include "qorvat/conversation/message_package.hpp"
#include "qxd/builder.hpp"

namespace qorvat::conversation {
namespace {

using qxd::Kind;
using qxd::QxdType;

// Copies the viewed bytes, so the value stays valid after the caller's buffer is gone.
QxdType hash_value(Kind kind, base::ByteView b) { return QxdType::bytes(kind, base::Bytes(b.begin(), b.end())); }
QxdType raw(base::ByteView b) { return hash_value(Kind::hR, b); }
QxdType hb(const Id32& id) { return hash_value(Kind::hb, id); }
QxdType time_value(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }

// Sets fields in order until the first refusal, whose text it keeps.
class FieldSetter {
 public:
  // Holds a reference, so the section must outlive the setter.
  explicit FieldSetter(qxd::TypedSection& section) : section_(section) {}

  // One field of the key, replacing any earlier one.
  void set(PackageKey key, QxdType value) {
    // After a refusal later calls do nothing, which keeps the first error text from being
    // overwritten.
    if (!status_) return;
    if (auto r = section_.set_field(package_key(key), {std::move(value)}); !r) fail(r.error());
  }
  // One more field of a list key.
  void add(PackageKey key, QxdType value) {
    if (!status_) return;
    if (auto r = section_.append_field(package_key(key), {std::move(value)}); !r) fail(r.error());
  }
  // An empty value leaves the key out instead of writing a field of zero length.
  void raw_unless_empty(PackageKey key, base::ByteView b) {
    if (!b.empty()) set(key, raw(b));
  }
  std::expected<void, std::string> status() const { return status_; }

 private:
  void fail(const qxd::QxdSchemaError& e) { status_ = std::unexpected(schema_error_text(e)); }

  qxd::TypedSection& section_;
  std::expected<void, std::string> status_;
};

using enum PackageKey;

void set_shell(FieldSetter& w, const ShellBlock& shell) {
  if (shell.host) w.set(bhost, QxdType::x(*shell.host));
  if (shell.cwd) w.set(bcwd, QxdType::x(*shell.cwd));
  if (shell.seq) w.set(bseq, QxdType::u(*shell.seq));
  if (shell.exit) w.set(bexit, QxdType::i(*shell.exit));
  if (shell.signal) w.set(bsig, QxdType::u(*shell.signal));
  if (shell.delta) w.set(bdelta, QxdType::u0(true));
  if (shell.pigeon) {
    w.set(bpn, QxdType::x(shell.pigeon->name));
    w.set(bph, hb(shell.pigeon->hash));
    w.set(bps, QxdType::u(shell.pigeon->size));
  }
}

void set_group(FieldSetter& w, const GroupBlock& group) {
  w.set(gfrom, hb(group.sender));
  // Repeats the key once per entry, in list order; set here would leave just the last one.
  for (const Id32& v : group.woven) w.add(gwa, hb(v));
  if (group.records) w.raw_unless_empty(gpl, *group.records);
  if (const auto& wrap = group.wrap) {
    w.set(grcpt, hb(wrap->recipient));
    w.set(gbid, hb(wrap->bundle));
    w.set(gera, QxdType::u(wrap->era));
    w.set(glin, hb(wrap->lineage));
    w.set(gnonce, hb(wrap->nonce));
    w.raw_unless_empty(gwrap, wrap->wrapped);
  }
}

}  // namespace

std::expected<void, std::string> encode_control_fields(qxd::TypedSection& section, const ControlValue& control) {
  const ControlColumns c = control_columns_from(control);
  FieldSetter w(section);
  // Kind and sub are written for every control, a missing kind as 0; the columns below appear only
  // when they hold a value.
  w.set(ck, QxdType::u(c.kind.value_or(0)));
  w.set(cs, QxdType::u(c.sub));
  if (c.ts) w.set(cts, time_value(*c.ts));
  if (c.id) w.set(cid, raw(*c.id));
  if (c.nonce) w.set(cn, raw(*c.nonce));
  if (c.dev) w.set(cd, hash_value(Kind::ke, *c.dev));
  if (c.num) w.set(cnum, QxdType::u(*c.num));
  if (c.tag) w.set(ctag, QxdType::u(*c.tag));
  if (c.set) w.set(cset, QxdType::u(*c.set));
  return w.status();
}

std::expected<void, std::string> encode_file_fields(qxd::TypedSection& section, const RowFile& file) {
  FieldSetter w(section);
  // The role is stored one higher, so role 0 is written as 1. Code that reads this field has to
  // subtract the one again.
  w.set(fr, QxdType::u(std::uint64_t{file.file_role} + 1));
  w.set(fh, hb(file.file_hash));
  w.set(fnm, QxdType::x(file.file_name));
  w.set(fz, QxdType::u(file.file_size));
  if (file.file_head) w.set(fhd, hb(*file.file_head));
  return w.status();
}

std::expected<qxd::TypedSection, std::string> message_package_section(const ParsedPackage& p, base::ByteView pad_bytes) {
  qxd::TypedSection section{message_package_schema(), {}};
  // Only a capacity guess: two stamps and three marks reserve 16 + 2 + 12 = 30 places. A package
  // with more fields just makes the vector grow.
  section.fields.reserve(16 + p.weave_stamps.size() + 4 * p.marks.size());
  FieldSetter w(section);
  w.set(body, QxdType::x(p.body));
  w.set(ihp, hash_value(Kind::hp, p.incorporated_hp));
  w.set(refk, QxdType::u(p.ref_kind));
  // With no reference kind the time is written as 0, so a leftover ref_ts never reaches the
  // document.
  w.set(reft, time_value(p.ref_kind == 0 ? 0 : p.ref_ts));
  for (std::int64_t stamp : p.weave_stamps) w.add(wt, time_value(stamp));
  if (p.shell) set_shell(w, *p.shell);
  // Each mark adds one field to all four lists, so the n-th mark is the n-th field of mk, ms, ml
  // and md. Leaving one out for some mark would shift the pairing of the marks after it.
  for (const RowMark& m : p.marks) {
    w.add(mk, QxdType::u(m.kind));
    w.add(ms, QxdType::u(m.start));
    w.add(ml, QxdType::u(m.len));
    w.add(md, QxdType::x(m.text));
  }
  w.raw_unless_empty(pad, pad_bytes);
  if (p.era_keys) {
    w.raw_unless_empty(ekn, p.era_keys->mlkem);
    w.raw_unless_empty(ekx, p.era_keys->x25519);
    w.raw_unless_empty(ekh, p.era_keys->hqc);
  }
  if (const auto& a = p.attachment) {
    w.set(ak, QxdType::u(a->attach_kind));
    w.set(aw, QxdType::u(a->attach_w.value_or(0)));
    w.set(ah, QxdType::u(a->attach_h.value_or(0)));
    if (a->attach_ph) w.set(aph, hb(*a->attach_ph));
    // Written only together with an attachment; attach_pv on its own is dropped.
    w.raw_unless_empty(apv, p.attach_pv);
  }
  if (p.group) set_group(w, *p.group);
  // Must come before the encoders below, whose own setters know nothing of a refusal recorded in
  // this one.
  if (auto s = w.status(); !s) return std::unexpected(s.error());
  if (p.control) {
    if (auto s = encode_control_fields(section, *p.control); !s) return std::unexpected(s.error());
  }
  if (p.file) {
    if (auto s = encode_file_fields(section, *p.file); !s) return std::unexpected(s.error());
  }
  return section;
}

std::expected<base::Bytes, std::string> build_message_package(const ParsedPackage& package, base::ByteView pad,
                                                              std::int64_t time) {
  auto section = message_package_section(package, pad);
  if (!section) return std::unexpected(section.error());
  qxd::QxdSection msg{std::string(kPackageSection)};
  msg.fields = std::move(section->fields);
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  // The document's creation time is the one the caller passes in.
  builder.with_creation_time(time_value(time));
  builder.add_section(std::move(msg));
  return builder.build();
}

}  // namespace qorvat::conversation
