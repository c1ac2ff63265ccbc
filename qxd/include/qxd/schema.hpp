#pragma once
// Schemas of record sections: the allowed fields of a section, each with a
// constraint on the kinds of its values, and sections read or built against them.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/schema_error.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

class TypeConstraint {
 public:
  // In table order; the number is the constraint's code.
  enum class Code : std::uint8_t {
    AnyUnsigned, AnySigned, AnyInteger, AnyFloat, AnyNumeric, AnyComplex, AnyOrvenTime,
    OrvenTimeWith, AnyString, Utf8Text, DictionaryKey, AsciiText, AnyHash, ProvenanceHash,
    RollingHash, ShaHash, SmearHash, SpaghettiHash, AnyKey, Ed25519Key, X25519Key, P256Key,
    Curve25519Key, AesKey, AnySignature, Ed25519Signature, P256Signature, TensorOf,
    BitPackedTensor, StridedTensorOf, AnyColour, WrappedData, AnyWrapped, OneOf, AllOf, Custom,
    Any,
  };
  using Predicate = std::function<bool(const QxdType&)>;

  // The constraints that carry no data (a code that needs data stops the process).
  TypeConstraint(Code code);  // NOLINT: implicit, so specs read `{"tok", Code::AnyHash, true}`

  static TypeConstraint orven_time_with(TypeConstraint inner);
  // The inner constraint is named in the description only: element kinds are not
  // checked here, so a record codec that takes data out of a tensor checks the
  // element kind itself.
  static TypeConstraint tensor_of(TypeConstraint inner);
  static TypeConstraint strided_tensor_of(TypeConstraint inner);
  static TypeConstraint wrapped_data(std::uint8_t encoding);
  static TypeConstraint one_of(std::vector<TypeConstraint> members);
  static TypeConstraint all_of(std::vector<TypeConstraint> members);
  // Copies of the constraint share the predicate; `detail` is carried and never read.
  static TypeConstraint custom(std::string description, Predicate predicate, std::string detail = {});

  Code code() const { return code_; }
  const std::vector<TypeConstraint>& members() const { return members_; }

  std::string describe() const;
  bool accepts(const QxdType& value) const;

 private:
  Code code_;
  std::uint8_t encoding_ = 0;
  std::vector<TypeConstraint> members_;  // the inner constraint, or the list
  std::string description_;              // Custom
  std::string detail_;                   // Custom
  std::shared_ptr<const Predicate> predicate_;
};

struct FieldSpec {
  std::string name;
  TypeConstraint constraint = TypeConstraint::Code::Any;
  bool required = false;
  std::optional<QxdType> attached_value;
  std::optional<std::string> note;
};

struct SectionSchema {
  std::string name;
  std::vector<FieldSpec> fields;
  std::optional<std::string> note;

  // A deep copy (custom predicates are shared).
  SectionSchema clone() const { return *this; }
};

// What the reader does with a field the schema does not name.
enum class UnknownFields : std::uint8_t { drop, refuse };

struct TypedSection {
  SectionSchema schema;
  std::vector<QxdField> fields;

  // Reads one body ("[" ... "]") against the schema. Fields the schema does not
  // name are read and dropped, or with `refuse` fail as UnknownField; required
  // fields are not checked here.
  static std::expected<TypedSection, QxdSchemaError> parse(SectionSchema schema, base::ByteView body,
                                                           UnknownFields unknown = UnknownFields::drop);
  // "[" fields "]", or MissingField for the first required spec without a field.
  std::expected<base::Bytes, QxdSchemaError> encode() const;
  // The first spec of that name, or UnknownField.
  static std::expected<const FieldSpec*, QxdSchemaError> field_def(const SectionSchema& schema,
                                                                   std::string_view name);
  std::expected<const FieldSpec*, QxdSchemaError> field_def(std::string_view name) const {
    return field_def(schema, name);
  }
  // The field's spec once every value fits its constraint: UnknownField, or
  // TypeConstraintViolation for the first value that does not fit.
  static std::expected<const FieldSpec*, QxdSchemaError> check_values(const SectionSchema& schema,
                                                                      std::string_view name,
                                                                      std::span<const QxdType> values);
  // After the check, replaces every field of that name by one holding `values`,
  // appended last. On an error the section is left as it was.
  std::expected<void, QxdSchemaError> set_field(std::string_view name, std::vector<QxdType> values);
  // After the check, appends one more field of that name.
  std::expected<void, QxdSchemaError> append_field(std::string_view name, std::vector<QxdType> values);
  // Replaces every field of that name by one holding a u3 value, appended last.
  static std::expected<TypedSection, QxdSchemaError> set_u8(TypedSection section, std::string_view name,
                                                            std::uint8_t value);
};

}  // namespace qxd
