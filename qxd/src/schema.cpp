/*
 * Checks values against type constraints and builds, encodes and parses sections that follow a
 * schema. A constraint is a small tree: a code plus, for some codes, member constraints, an
 * encoding number or a predicate; accepts evaluates it and describe words it for error messages.
 * TypedSection keeps a schema beside a list of fields, and set_field, append_field and parse test
 * values against that schema before storing them. Required fields are tested only in encode, so a
 * section can be incomplete while it is being filled or just after parsing.
 */
#include "qxd/schema.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/section.hpp"

namespace qxd {

namespace {

using C = TypeConstraint::Code;

// Codes that mean nothing without a member, an encoding or a predicate. A new code that carries
// data belongs here too, or the public constructor would let it through without that data.
bool needs_data(C c) {
  switch (c) {
    case C::OrvenTimeWith: case C::TensorOf: case C::StridedTensorOf: case C::WrappedData:
    case C::OneOf: case C::AllOf: case C::Custom:
      return true;
    default:
      return false;
  }
}

bool is_one_of(Kind k, std::initializer_list<Kind> kinds) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

bool is_unsigned(Kind k) {
  return is_one_of(k, {Kind::u0, Kind::u, Kind::u3, Kind::u4, Kind::u5, Kind::u6, Kind::u7});
}
bool is_signed(Kind k) {
  return is_one_of(k, {Kind::i, Kind::i3, Kind::i4, Kind::i5, Kind::i6, Kind::i7});
}
bool is_float(Kind k) { return k == Kind::f5 || k == Kind::f6; }

// The value an Orven time stands for when its backing is checked: e5 -> i5,
// e6 and e7 -> i6, f5 -> f5, f6 -> f6.
QxdType representative(const OrvenTime& t) {
  switch (t.backing()) {
    case OrvenTime::Backing::e5: return QxdType::i5(t.as_e5());
    case OrvenTime::Backing::e6: return QxdType::i6(t.as_e6());
    // Only the kind matters to the kind-based constraints, so when the ticks do not fit 64 bits
    // the 0 still answers as i6.
    case OrvenTime::Backing::e7: return QxdType::i6(t.ticks64().value_or(0));
    case OrvenTime::Backing::f5: return QxdType::f5(t.as_f5());
    case OrvenTime::Backing::f6: return QxdType::f6(t.as_f6());
  }
  return QxdType::i6(0);
}

std::string joined_descriptions(const std::vector<TypeConstraint>& members) {
  std::string out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ", ";
    out += members[i].describe();
  }
  return out;
}

}  // namespace

TypeConstraint::TypeConstraint(Code code) : code_(code) {
  if (needs_data(code)) {
    base::fatal(base::format("TypeConstraint: code {} needs its data", static_cast<int>(code)));
  }
}

TypeConstraint TypeConstraint::orven_time_with(TypeConstraint inner) {
  // The constructor refuses codes that need data, so the factories start from Any and set the real
  // code together with its data.
  TypeConstraint t(Code::Any);
  t.code_ = Code::OrvenTimeWith;
  t.members_.push_back(std::move(inner));
  return t;
}

TypeConstraint TypeConstraint::tensor_of(TypeConstraint inner) {
  // Reuses the factory that stores a single member and then changes the code. describe reads
  // members_[0] for all three of these codes, so that member has to exist.
  TypeConstraint t = orven_time_with(std::move(inner));
  t.code_ = Code::TensorOf;
  return t;
}

TypeConstraint TypeConstraint::strided_tensor_of(TypeConstraint inner) {
  TypeConstraint t = orven_time_with(std::move(inner));
  t.code_ = Code::StridedTensorOf;
  return t;
}

TypeConstraint TypeConstraint::wrapped_data(std::uint8_t encoding) {
  TypeConstraint t(Code::Any);
  t.code_ = Code::WrappedData;
  t.encoding_ = encoding;
  return t;
}

TypeConstraint TypeConstraint::one_of(std::vector<TypeConstraint> members) {
  TypeConstraint t(Code::Any);
  t.code_ = Code::OneOf;
  t.members_ = std::move(members);
  return t;
}

TypeConstraint TypeConstraint::all_of(std::vector<TypeConstraint> members) {
  TypeConstraint t = one_of(std::move(members));
  t.code_ = Code::AllOf;
  return t;
}

TypeConstraint TypeConstraint::custom(std::string description, Predicate predicate, std::string detail) {
  TypeConstraint t(Code::Any);
  t.code_ = Code::Custom;
  t.description_ = std::move(description);
  t.detail_ = std::move(detail);
  // Held through a shared pointer to const, so copies of the constraint share one predicate
  // instead of copying it.
  t.predicate_ = std::make_shared<const Predicate>(std::move(predicate));
  return t;
}

std::string TypeConstraint::describe() const {
  switch (code_) {
    case C::AnyUnsigned: return "any unsigned integer";
    case C::AnySigned: return "any signed integer";
    case C::AnyInteger: return "any integer";
    case C::AnyFloat: return "any float (f5/f6)";
    case C::AnyNumeric: return "any numeric type";
    case C::AnyComplex: return "any complex number";
    case C::AnyOrvenTime: return "Orven Time (any backing)";
    case C::OrvenTimeWith: return base::format("Orven Time with {} backing", members_[0].describe());
    case C::AnyString: return "any string (x/d/l)";
    case C::Utf8Text: return "UTF-8 text (x)";
    case C::DictionaryKey: return "dictionary key (d)";
    case C::AsciiText: return "ASCII text (a)";
    case C::AnyHash: return "any hash type";
    case C::ProvenanceHash: return "BLAKE3 provenance hash (hp)";
    case C::RollingHash: return "BLAKE3 rolling hash (hb)";
    case C::ShaHash: return "SHA hash (hs)";
    case C::SmearHash: return "smear hash (hm)";
    case C::SpaghettiHash: return "spaghetti hash (hg)";
    case C::AnyKey: return "any cryptographic key";
    case C::Ed25519Key: return "Ed25519 public key (ke)";
    case C::X25519Key: return "X25519 key (kx)";
    case C::P256Key: return "ECDSA P-256 key (kp)";
    case C::Curve25519Key: return "Curve25519 key (kc)";
    case C::AesKey: return "AES key (ka)";
    case C::AnySignature: return "any signature";
    case C::Ed25519Signature: return "Ed25519 signature (ge)";
    case C::P256Signature: return "ECDSA P-256 signature (gp)";
    case C::TensorOf: return base::format("tensor of {}", members_[0].describe());
    case C::BitPackedTensor: return "bitpacked tensor (p)";
    case C::StridedTensorOf: return base::format("strided tensor of {}", members_[0].describe());
    case C::AnyColour: return "any colour type";
    case C::WrappedData: return base::format("wrapped data (encoding {})", encoding_);
    case C::AnyWrapped: return "any wrapped data";
    case C::OneOf: return base::format("one of [{}]", joined_descriptions(members_));
    case C::AllOf: return base::format("all of [{}]", joined_descriptions(members_));
    case C::Custom: return description_;
    case C::Any: return "any type";
  }
  return {};
}

// Decides from the kind alone where it can, and looks at the payload only for Orven times, wrapped
// data and custom predicates. Combined constraints ask their members in order and stop as soon as
// the answer is settled.
bool TypeConstraint::accepts(const QxdType& v) const {
  const Kind k = v.kind();
  switch (code_) {
    case C::AnyUnsigned: return is_unsigned(k);
    case C::AnySigned: return is_signed(k);
    case C::AnyInteger: return is_unsigned(k) || is_signed(k);
    case C::AnyFloat: return is_float(k);
    case C::AnyNumeric: return is_unsigned(k) || is_signed(k) || is_float(k);
    case C::AnyComplex: return k == Kind::j5 || k == Kind::j6;
    case C::AnyOrvenTime: return k == Kind::e;
    case C::OrvenTimeWith: {
      const auto* t = v.get_if<OrvenTime>();
      // The inner constraint is asked about a plain number standing for the backing. With AnyFloat
      // inside, f5 and f6 times pass, while an e5 time stands for an i5 and is refused.
      return k == Kind::e && t && members_[0].accepts(representative(*t));
    }
    case C::AnyString: return is_one_of(k, {Kind::x, Kind::a, Kind::d});
    case C::Utf8Text: return k == Kind::x;
    case C::DictionaryKey: return k == Kind::d;
    case C::AsciiText: return k == Kind::a;
    case C::AnyHash:
      return is_one_of(k, {Kind::hp, Kind::hb, Kind::hs, Kind::hm, Kind::hg, Kind::hP, Kind::hR,
                           Kind::hI, Kind::hV});
    case C::ProvenanceHash: return k == Kind::hp;
    case C::RollingHash: return k == Kind::hb;
    case C::ShaHash: return k == Kind::hs;
    case C::SmearHash: return k == Kind::hm;
    case C::SpaghettiHash: return k == Kind::hg;
    case C::AnyKey: return is_one_of(k, {Kind::ke, Kind::kx, Kind::kp, Kind::kc, Kind::ka});
    case C::Ed25519Key: return k == Kind::ke;
    case C::X25519Key: return k == Kind::kx;
    case C::P256Key: return k == Kind::kp;
    case C::Curve25519Key: return k == Kind::kc;
    case C::AesKey: return k == Kind::ka;
    case C::AnySignature:
      return is_one_of(k, {Kind::ge, Kind::gm, Kind::gp, Kind::gd, Kind::gs, Kind::gf});
    case C::Ed25519Signature: return k == Kind::ge;
    case C::P256Signature: return k == Kind::gp;
    case C::TensorOf: return kind_shape(k) == Shape::tensor;
    case C::BitPackedTensor: return k == Kind::p;
    case C::StridedTensorOf: return kind_shape(k) == Shape::strided;
    // Goes by the first letter of the kind name, so a new kind whose name starts with r counts as
    // a colour without a change here.
    case C::AnyColour: return v.kind_name().starts_with('r');
    case C::WrappedData: {
      const auto* w = v.get_if<Wrapped>();
      return k == Kind::v && w && w->algorithm == encoding_;
    }
    case C::AnyWrapped: return k == Kind::v;
    case C::OneOf:
      // With no members this is false, so an empty one_of refuses every value.
      return std::any_of(members_.begin(), members_.end(), [&](const auto& m) { return m.accepts(v); });
    case C::AllOf:
      // With no members this is true, so an empty all_of takes every value.
      return std::all_of(members_.begin(), members_.end(), [&](const auto& m) { return m.accepts(v); });
    case C::Custom: return (*predicate_)(v);
    case C::Any: return true;
  }
  return false;
}

// Fails on the first required field, in schema order, that has no entry. Values are not tested
// again here, so code that changes fields directly has to respect the constraints itself.
std::expected<base::Bytes, QxdSchemaError> TypedSection::encode() const {
  for (const auto& spec : schema.fields) {
    if (!spec.required) continue;
    // Presence goes by name only; a field stored without values counts as present.
    bool present = std::any_of(fields.begin(), fields.end(), [&](const QxdField& f) { return f.name == spec.name; });
    if (!present) return std::unexpected(QxdSchemaError::missing_field(schema.name, spec.name));
  }
  // The 2 is for the brackets. The sum only sizes the reservation, so an inexact hint costs at
  // most a reallocation or some spare room.
  std::size_t room = 2;
  for (const auto& f : fields) room += encoded_size_hint(f);
  base::Bytes out;
  out.reserve(room);
  // The section name is not written; parse accepts a field or the closing bracket directly after
  // "[".
  out.push_back('[');
  for (const auto& f : fields) f.encode_into(out);
  out.push_back(']');
  return out;
}

// Returns a pointer into schema.fields, which stays valid only while that schema lives and its
// field list is unchanged. For an unknown name the error carries the names the schema does allow.
std::expected<const FieldSpec*, QxdSchemaError> TypedSection::field_def(const SectionSchema& schema,
                                                                        std::string_view name) {
  for (const auto& spec : schema.fields) {
    if (spec.name == name) return &spec;
  }
  std::vector<std::string> allowed;
  allowed.reserve(schema.fields.size());
  for (const auto& spec : schema.fields) allowed.push_back(spec.name);
  return std::unexpected(QxdSchemaError::unknown_field(schema.name, std::string(name), std::move(allowed)));
}

// Shared gate of set_field and append_field. The first refused value ends the check, and an empty
// list of values passes for any known name.
std::expected<const FieldSpec*, QxdSchemaError> TypedSection::check_values(const SectionSchema& schema,
                                                                           std::string_view name,
                                                                           std::span<const QxdType> values) {
  auto spec = field_def(schema, name);
  if (!spec) return std::unexpected(spec.error());
  for (const auto& v : values) {
    if (!(*spec)->constraint.accepts(v)) {
      return std::unexpected(
          QxdSchemaError::type_constraint_violation((*spec)->constraint.describe(), std::string(v.kind_name())));
    }
  }
  return spec;
}

// Replaces all entries of that name with one new entry at the end, so the order can change:
// setting a in a, b gives b, a. The check comes first, so a refused call leaves the section as it
// was.
std::expected<void, QxdSchemaError> TypedSection::set_field(std::string_view name, std::vector<QxdType> values) {
  if (auto spec = check_values(schema, name, values); !spec) return std::unexpected(spec.error());
  std::erase_if(fields, [&](const QxdField& f) { return f.name == name; });
  fields.push_back(QxdField{std::string(name), std::move(values)});
  return {};
}

// Unlike set_field this keeps earlier entries of the same name, which is how a field comes to be
// repeated.
std::expected<void, QxdSchemaError> TypedSection::append_field(std::string_view name, std::vector<QxdType> values) {
  if (auto spec = check_values(schema, name, values); !spec) return std::unexpected(spec.error());
  fields.push_back(QxdField{std::string(name), std::move(values)});
  return {};
}

// Takes the section by value and hands it back, so calls can be chained. On failure only the error
// is returned, so a caller that moved its section in no longer has it.
std::expected<TypedSection, QxdSchemaError> TypedSection::set_u8(TypedSection section, std::string_view name,
                                                                 std::uint8_t value) {
  if (auto r = section.set_field(name, {QxdType::u3(value)}); !r) return std::unexpected(r.error());
  return section;
}

}  // namespace qxd

namespace qxd {

namespace {

// Vertical tab is not in this set.
bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

void skip_space(base::ByteView in, std::size_t& pos) {
  while (pos < in.size() && is_space(in[pos])) ++pos;
}

// "Some(n)" for the byte at `pos`, "None" at the end.
std::string found(base::ByteView in, std::size_t pos) {
  return pos < in.size() ? base::format("Some({})", in[pos]) : std::string("None");
}

QxdSchemaError fail(std::string text) { return QxdSchemaError::custom(std::move(text)); }

}  // namespace

// Reads "[", an optional section name, any number of fields in parentheses and "]". A field is a
// name, optionally followed by ":" and values separated by commas. pos is the single cursor:
// QxdType::parse moves it past each name or value and the code here moves it past the punctuation.
// The first error ends the parse and no partial section is returned.
std::expected<TypedSection, QxdSchemaError> TypedSection::parse(SectionSchema schema, base::ByteView in,
                                                                UnknownFields unknown) {
  if (in.empty() || in[0] != '[') {
    return std::unexpected(fail(base::format("Expected '[' to start section, found {}", found(in, 0))));
  }
  std::size_t pos = 1;
  // The byte straight after "[" decides whether a name is present, with no space skipped before
  // it. A lone "[" passes this test and is reported as unclosed in the loop.
  if (in.size() > 1 && in[1] != '(' && in[1] != ']') {
    auto name = QxdType::parse(in, pos);
    if (!name) return std::unexpected(fail(base::format("Failed to parse section name: {}", name.error())));
    if (name->kind() != Kind::d) {
      return std::unexpected(fail(base::format("Expected section name (d), got {}", name->debug_string())));
    }
    const std::string& read = *name->text_payload();
    // Has to come before the schema is moved into the result below.
    if (read != schema.name) {
      return std::unexpected(
          fail(base::format("Section name mismatch: expected '{}', found '{}'", schema.name, read)));
    }
  }
  // The schema parameter is moved from here on, so later lookups use out.schema.
  TypedSection out{std::move(schema), {}};
  for (;;) {
    skip_space(in, pos);
    if (pos >= in.size()) {
      return std::unexpected(fail(base::format("Expected ']' to close section, found {}", found(in, pos))));
    }
    // Ends the parse at once: bytes after the bracket are not looked at, and repeated fields are
    // kept as separate entries in input order.
    if (in[pos] == ']') return out;
    if (in[pos] != '(') {
      return std::unexpected(
          fail(base::format("Expected '(' to start field at position {}, found {}", pos, found(in, pos))));
    }
    ++pos;
    auto name = QxdType::parse(in, pos);
    if (!name) return std::unexpected(fail(base::format("Failed to parse field name: {}", name.error())));
    if (name->kind() != Kind::d) {
      return std::unexpected(fail(base::format("Expected field name (d), got {}", name->debug_string())));
    }
    std::string field_name = *name->text_payload();
    if (auto ok = validate_qxd_name(field_name); !ok) {
      return std::unexpected(fail(base::format("Invalid field name: {}", ok.error())));
    }
    skip_space(in, pos);
    auto spec = field_def(out.schema, field_name);
    // An unknown name is reported before the punctuation after it is checked, so it wins when both
    // are wrong.
    if (!spec && unknown == UnknownFields::refuse) return std::unexpected(spec.error());
    // A null constraint marks an unknown field that is to be skipped. Otherwise this points into
    // out.schema, which must not change while the loop runs.
    const TypeConstraint* constraint = spec ? &(*spec)->constraint : nullptr;
    if (pos >= in.size() || (in[pos] != ':' && in[pos] != ')')) {
      return std::unexpected(
          fail(base::format("Expected ')' to close field '{}', found {}", field_name, found(in, pos))));
    }
    std::vector<QxdType> values;
    // Steps over the ":" or ")" in either case. After ")" the field has no values, so (name) is
    // stored with an empty list; after ":" at least one value must follow.
    if (in[pos++] == ':') {
      for (;;) {
        // Values of a skipped field are parsed as well, since that is the only way to find where
        // the field ends.
        auto v = QxdType::parse(in, pos);
        if (!v) {
          return std::unexpected(fail(base::format("Failed to parse field '{}' value: {}", field_name, v.error())));
        }
        if (constraint && !constraint->accepts(*v)) {
          return std::unexpected(
              QxdSchemaError::type_constraint_violation(constraint->describe(), std::string(v->kind_name())));
        }
        // Values of an unknown field are dropped here, and the field itself is dropped at the end
        // of the loop.
        if (constraint) values.push_back(std::move(*v));
        skip_space(in, pos);
        if (pos >= in.size()) {
          return std::unexpected(
              fail(base::format("Unexpected end of input while parsing field '{}'", field_name)));
        }
        const std::uint8_t c = in[pos++];
        if (c == ')') break;
        if (c != ',') {
          // pos is already past the wrong byte, hence the - 1 to show it.
          return std::unexpected(fail(base::format("Expected ',' or ')' after value in field '{}', found {}",
                                                   field_name, found(in, pos - 1))));
        }
      }
    }
    if (constraint) out.fields.push_back(QxdField{std::move(field_name), std::move(values)});
  }
}

}  // namespace qxd
