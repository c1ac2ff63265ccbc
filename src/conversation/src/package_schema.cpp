/*
 * Builds the field schema of a message package from the kPackageKeys table and looks a key up by
 * name. An index into that table doubles as the PackageKey value, so table and enum must keep the
 * same order.
 */
#include "qorvat/conversation/message_package.hpp"

namespace qorvat::conversation {
namespace {

void append_keys(qxd::SectionSchema& schema, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    schema.fields.push_back(qxd::FieldSpec{std::string(kPackageKeys[i].key), kPackageKeys[i].constraint, false});
  }
}

}  // namespace

std::optional<PackageKey> find_package_key(std::string_view name) {
  for (std::size_t i = 0; i < kPackageKeyCount; ++i) {
    if (kPackageKeys[i].key == name) return static_cast<PackageKey>(i);
  }
  return std::nullopt;
}

qxd::SectionSchema& control_fields_schema(qxd::SectionSchema& schema) {
  // Takes the first kControlFileKeyCount table entries; message_package_schema appends the rest
  // from that same index, so no key is listed twice or left out.
  append_keys(schema, 0, kControlFileKeyCount);
  return schema;
}

qxd::SectionSchema message_package_schema() {
  // Built once; each caller gets its own copy.
  static const qxd::SectionSchema built = [] {
    qxd::SectionSchema schema{std::string(kPackageSection), {}, std::nullopt};
    schema.fields.reserve(kPackageKeyCount);
    control_fields_schema(schema);
    append_keys(schema, kControlFileKeyCount, kPackageKeyCount);
    return schema;
  }();
  return built;
}

std::string schema_error_text(const qxd::QxdSchemaError& error) { return error.display(); }

}  // namespace qorvat::conversation
