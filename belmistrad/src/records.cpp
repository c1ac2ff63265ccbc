#include "records.hpp"

#include <bit>
#include <cstring>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {
namespace {

// Every field a tract record may carry, gathered in block order.
struct RecordFields {
  std::optional<Key> key;
  std::optional<Key> route;
  std::vector<Seal> ch;
  std::optional<std::uint64_t> depth, map, size, index;
  std::vector<std::uint64_t> at, s, c, f;
  std::optional<base::Bytes> v;
};

// A 32-byte hash under `name`; another length is refused, another kind ignored.
std::expected<bool, std::string> take_hash(const qxd::QxdType& value, const char* refusal,
                                           Seal& out) {
  const base::Bytes* h = hash_of(value);
  if (!h) return false;
  if (h->size() != 32) return std::unexpected(std::string(refusal));
  out = to_seal(*h);
  return true;
}

// A 32-byte hash under `name`, as file_field files it: key, route and ch take it,
// every other name ignores a hash.
void file_hash(RecordFields& r, std::string_view name, const Seal& hash) {
  if (name == "key") {
    r.key = hash;
  } else if (name == "route") {
    r.route = hash;
  } else if (name == "ch") {
    r.ch.push_back(hash);
  }
}

// A number under `name`: the counters, sizes and positions take it; every other
// name ignores a number.
void file_number(RecordFields& r, std::string_view n, std::uint64_t number) {
  if (n == "depth") {
    r.depth = number;
  } else if (n == "map") {
    r.map = number;
  } else if (n == "size") {
    r.size = number;
  } else if (n == "i") {
    r.index = number;
  } else if (n == "at") {
    r.at.push_back(number);
  } else if (n == "s") {
    r.s.push_back(number);
  } else if (n == "c") {
    r.c.push_back(number);
  } else if (n == "f") {
    r.f.push_back(number);
  }
}

std::expected<void, std::string> file_field(RecordFields& r, const Field& field) {
  const std::string& n = field.name;
  const qxd::QxdType& value = field.value;
  Seal hash;
  if (n == "key" || n == "route" || n == "ch") {
    const char* refusal = n == "key" ? "key len" : n == "route" ? "route len" : "ch len";
    auto got = take_hash(value, refusal, hash);
    if (!got) return std::unexpected(got.error());
    if (*got) file_hash(r, n, hash);
    return {};
  }
  if (n == "v") {
    if (const base::Bytes* w = wrapped_of(value)) r.v = *w;
    return {};
  }
  if (std::optional<std::uint64_t> number = unsigned_of(value)) file_number(r, n, *number);
  return {};
}

// A field read by the short path, filed as file_field files its value.
void file_quick(RecordFields& r, const QuickField& f) {
  switch (f.kind) {
    case QuickField::Kind::Hash:
      file_hash(r, f.name, f.hash);
      return;
    case QuickField::Kind::Unsigned:
      if (f.name != "key" && f.name != "route" && f.name != "ch" && f.name != "v") {
        file_number(r, f.name, f.number);
      }
      return;
    case QuickField::Kind::Wrapped:
      if (f.name == "v") r.v.emplace(f.bytes.begin(), f.bytes.end());
      return;
  }
}

std::expected<DecodedRecord, std::string> build_record(std::string_view schema,
                                                       RecordFields& r) {
  using Out = std::expected<DecodedRecord, std::string>;
  if (schema == kSchemaLone) {
    if (!r.key) return std::unexpected("lone: missing key");
    if (!r.v) return std::unexpected("lone: missing value");
    return Out{LoneLeaf{*r.key, std::move(*r.v)}};
  }
  if (schema == kSchemaNode) {
    if (!r.map) return std::unexpected("node: missing map");
    const std::uint32_t presence = static_cast<std::uint32_t>(*r.map);
    const std::size_t children = static_cast<std::size_t>(std::popcount(presence));
    if (children != r.ch.size() || children != r.at.size()) {
      return std::unexpected("node: presence/children mismatch");
    }
    if (!r.depth) return std::unexpected("node: missing depth");
    if (!r.route) return std::unexpected("node: missing route");
    // Built in place, field by field: a node is large, and a slot made whole and
    // then copied stalls on its narrow stores.
    Out out{std::in_place, std::in_place_type<HamtNode>};
    HamtNode& node = std::get<HamtNode>(*out);
    node.depth = static_cast<std::uint8_t>(*r.depth);
    node.route = *r.route;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < kFanout; ++i) {
      if (presence & (1u << i)) {
        ChildSlot& slot = node.children[i];
        slot.state = ChildSlot::State::Stored;
        slot.at = r.at[k];
        slot.seal = r.ch[k];
        ++k;
      }
    }
    return out;
  }
  if (schema == kSchemaExtent) {
    if (r.s.size() != r.c.size()) return std::unexpected("extent: run start/count mismatch");
    if (!r.key) return std::unexpected("extent: missing key");
    if (!r.size) return std::unexpected("extent: missing size");
    ExtentLeaf leaf{*r.key, *r.size, {}};
    leaf.runs.reserve(r.s.size());
    for (std::size_t i = 0; i < r.s.size(); ++i) leaf.runs.push_back({r.s[i], r.c[i]});
    return Out{std::move(leaf)};
  }
  if (schema == kSchemaDirect) {
    if (!r.key) return std::unexpected("direct: missing key");
    if (!r.size) return std::unexpected("direct: missing size");
    return Out{DirectLeaf{*r.key, *r.size, std::move(r.f)}};
  }
  if (schema == kSchemaFurrow) {
    if (!r.key) return std::unexpected("furrow: missing key");
    if (!r.index) return std::unexpected("furrow: missing index");
    if (!r.v) return std::unexpected("furrow: missing payload");
    return Out{FurrowLeaf{*r.key, *r.index, std::move(*r.v)}};
  }
  return std::unexpected(base::format("unknown tract schema: {}", schema));
}

}  // namespace

std::uint32_t HamtNode::presence() const {
  std::uint32_t map = 0;
  for (std::uint32_t i = 0; i < kFanout; ++i) {
    if (!children[i].is_empty()) map |= 1u << i;
  }
  return map;
}

Block HamtNode::encode() const {
  Block out;
  BlockWriter w(out, kSchemaNode);
  w.field_unsigned("depth", depth);
  w.field_hash("route", route);
  w.field_unsigned("map", presence());
  for (const ChildSlot& child : children) {
    if (child.is_empty()) continue;
    base::ensure(child.is_stored(), "encode_node on un-flushed child");
    w.field_hash("ch", child.seal);
    w.field_unsigned("at", child.at);
  }
  w.seal_in_place();
  return out;
}

std::expected<Block, std::string> ExtentLeaf::encode(const Key& key, std::uint64_t size,
                                                     std::span<const ExtentRun> runs) {
  if (runs.size() > kMaxExtentRuns) {
    return std::unexpected(base::format(
        "extent leaf overflow: {} runs > {} \u2014 value pathologically fragmented", runs.size(),
        kMaxExtentRuns));
  }
  Block out;
  BlockWriter w(out, kSchemaExtent);
  w.field_hash("key", key);
  w.field_unsigned("size", size);
  for (const ExtentRun& run : runs) {
    w.field_unsigned("s", run.start);
    w.field_unsigned("c", run.count);
  }
  w.seal_in_place();
  return out;
}

Block encode_lone_leaf(const Key& key, base::ByteView value) {
  Block out;
  BlockWriter w(out, kSchemaLone);
  w.field_hash("key", key);
  w.field_wrapped("v", value);
  w.seal_in_place();
  return out;
}

Block encode_furrow_leaf(const Key& key, std::uint64_t index, base::ByteView payload) {
  Block out;
  BlockWriter w(out, kSchemaFurrow);
  w.field_hash("key", key);
  w.field_unsigned("i", index);
  w.field_wrapped("v", payload);
  w.seal_in_place();
  return out;
}

Block encode_direct_leaf(const Key& key, std::uint64_t size,
                         std::span<const std::uint64_t> positions) {
  Block out;
  BlockWriter w(out, kSchemaDirect);
  w.field_hash("key", key);
  w.field_unsigned("size", size);
  for (std::uint64_t p : positions) w.field_unsigned("f", p);
  w.seal_in_place();
  return out;
}

std::expected<DecodedRecord, std::string> decode_record(const Block& block) {
  std::size_t cursor = sizeof kMagic;
  // The seal slot every writer leaves ('h' 'p' '3' 0x1F and 32 bytes) is stepped
  // over; anything else goes through the value reader and its texts.
  static constexpr std::uint8_t kSealHead[4] = {'h', 'p', '3', 0x1F};
  if (std::memcmp(block.data() + cursor, kSealHead, sizeof kSealHead) == 0) {
    cursor += sizeof kSealHead + 32;
  } else {
    auto seal = parse_value(block, cursor);
    if (!seal) return std::unexpected(seal.error().display());
    if (cursor >= block.size()) return std::unexpected("missing schema");
  }
  ++cursor;  // the '>'
  std::string schema_text;
  std::optional<std::string_view> schema = quick_identifier(block, cursor);
  if (!schema) {
    auto schema_value = parse_value(block, cursor);
    if (!schema_value) return std::unexpected(schema_value.error().display());
    const std::string* text = identifier_of(*schema_value);
    if (!text) return std::unexpected("missing schema");
    schema_text = *text;
    schema = schema_text;
  }

  RecordFields fields;
  if (*schema == kSchemaNode) {
    fields.ch.reserve(kFanout);
    fields.at.reserve(kFanout);
  }
  QuickField quick;
  for (;;) {
    // Hashes (every child of a node), numbers and value bytes are read in place.
    if (read_quick_field(block, cursor, quick)) {
      file_quick(fields, quick);
      continue;
    }
    auto field = next_field(block, cursor);
    if (!field) {
      if (field.error().fault == FieldError::Fault::BadName) {
        return std::unexpected("bad field name");
      }
      return std::unexpected(std::move(field.error().parse_text));
    }
    if (!*field) break;
    if (auto r = file_field(fields, **field); !r) return std::unexpected(r.error());
  }
  return build_record(*schema, fields);
}

}  // namespace belmistrad
