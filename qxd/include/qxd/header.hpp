#pragma once
// The front of a document: magic "RÅ<", version gate, fixed header values, the
// hash/key/signature slots and the table of contents, up to ">".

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
#include "qxd/hash_slots.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "qxd/value_view.hpp"

namespace qxd {

inline constexpr std::uint8_t qxd_magic[4] = {0x52, 0xC3, 0x85, 0x3C};
// The format version this build writes and reads.
inline constexpr std::uint64_t qxd_format_version = 9;

class TocEntry;

// The values of a table-of-contents entry that are not its offset, size, count,
// hash, signature or key, in stored order, read again where they lie.
class TocValues {
 public:
  class iterator {
   public:
    using value_type = ValueView;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const ValueView& operator*() const { return value_; }
    const ValueView* operator->() const { return &value_; }
    iterator& operator++() {
      step();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      step();
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class TocValues;
    iterator(base::ByteView data, std::size_t at, std::size_t end) : data_(data), next_(at), end_(end) { step(); }
    void step();

    base::ByteView data_;
    std::size_t at_ = SIZE_MAX;  // where the current value starts; SIZE_MAX past the last
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    ValueView value_;
  };

  TocValues() = default;
  TocValues(base::ByteView data, std::size_t begin, std::size_t end, std::size_t count)
      : data_(data), begin_(begin), end_(end), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  iterator begin() const { return count_ ? iterator(data_, begin_, end_) : iterator(); }
  iterator end() const { return iterator(); }
  // The values themselves (allocates as QxdType does).
  std::vector<QxdType> to_values() const;

 private:
  base::ByteView data_;
  std::size_t begin_ = 0;  // the field's values: the first value ..
  std::size_t end_ = 0;    // .. up to its ")"
  std::size_t count_ = 0;
};

// One entry of the table of contents, read where it lies: its name and values are
// views of the header's bytes.
class TocEntry {
 public:
  std::string_view name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::optional<ValueView> hash;       // last hp, hb or hs
  std::optional<ValueView> signature;  // last ge, gm, gp, gd, gs, gf or gr
  std::optional<ValueView> key;        // last ke, kx, kc, ka, kvf or kvs
  TocValues other_values;

  // Reads the entry of the field at `pos` ("(" ... ")") into `out`, every member
  // of it set, `pos` then past it; no `o` value: offset, size and count 0. The
  // errors are QxdField::parse's.
  static std::expected<void, std::string> read_into(base::ByteView data, std::size_t& pos, TocEntry& out);
};

// The entries of a header, in order. The header keeps where each lies (in place
// up to sixteen, on the heap beyond) and reads an entry again when it is asked for.
class TocList {
 public:
  class iterator {
   public:
    using value_type = TocEntry;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const TocEntry& operator*() const { return entry_; }
    const TocEntry* operator->() const { return &entry_; }
    iterator& operator++() {
      ++index_;
      load();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    friend class TocList;
    iterator(const TocList* list, std::size_t index) : list_(list), index_(index) { load(); }
    void load() {
      if (list_ && index_ < list_->size()) entry_ = (*list_)[index_];
    }

    const TocList* list_ = nullptr;
    std::size_t index_ = 0;
    TocEntry entry_;
  };

  TocList() = default;
  explicit TocList(base::ByteView data) : data_(data) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Entry `i` (< size()), read again from the header's bytes.
  TocEntry operator[](std::size_t i) const;
  TocEntry front() const { return (*this)[0]; }
  TocEntry back() const { return (*this)[size_ - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

  // Records an entry that read whole at `pos`.
  void push_back(std::size_t pos);

 private:
  static constexpr std::size_t kInPlace = 16;
  base::ByteView data_;
  std::array<std::size_t, kInPlace> in_place_{};
  std::vector<std::size_t> heap_;  // every position, once there are more than fit in place
  std::size_t size_ = 0;
};

// Where one egg of a header's egg list lies.
struct EggLocation {
  std::uint8_t scheme = 0;
  std::size_t offset = 0;  // first signature byte
  std::size_t len = 0;
};

// The eggs of a gm signature value in stored order, when the list reads and has
// no more eggs than fit.
struct EggLocations {
  static constexpr std::size_t kMax = 4;
  std::array<EggLocation, kMax> eggs{};
  std::size_t count = 0;
  std::span<const EggLocation> list() const { return {eggs.data(), count}; }
};

// A document's header, read where it lies: every value and entry is a view of the
// bytes it was parsed from, which must outlive it. Parsing allocates nothing for
// the usual kinds of values and up to sixteen entries.
struct QxdHeader {
  std::uint64_t version = 0;
  std::uint64_t backward_compat = 0;
  std::uint64_t header_length = 0;  // just after ">" (or the input's length)
  std::uint64_t file_length = 0;    // 0 when the header has no `l`
  std::optional<ValueView> creation_time;
  ValueView provenance_hash;
  std::optional<ValueView> rolling_hash;
  std::optional<ValueView> signer_pubkey;
  std::optional<ValueView> signature;
  TocList toc;

  // Where the values above lie in the parsed bytes: the first byte of each and its
  // payload, so digests and signature checks need not walk the header again.
  struct Slots {
    SlotLocation provenance;
    std::optional<SlotLocation> rolling;
    std::optional<SlotLocation> signer_key;
    std::optional<SlotLocation> signature;
    // The eggs of a gm signature (nothing for ge, a list that does not read or
    // one of more than EggLocations::kMax eggs).
    std::optional<EggLocations> eggs;
  };
  Slots slots;

  // Refuses a second rolling hash, signer key or signature: verification and the
  // parsed header must never name different slots.
  static std::expected<QxdHeader, std::string> parse(base::ByteView data);
  // The header would view bytes about to go away.
  static std::expected<QxdHeader, std::string> parse(const base::Bytes&& data) = delete;
};

// Where an entry's body starts ("["), or nothing for an empty section (size 0 and
// count 0); the errors are parse_toc_sections'.
std::expected<std::optional<std::size_t>, std::string> toc_body_at(const TocEntry& entry, base::ByteView data,
                                                                  std::uint64_t header_length);
// A body read without a name of its own takes the entry's, which must then be valid.
std::expected<void, std::string> check_toc_body_name(const TocEntry& entry, std::string_view body_name);

// One section per entry, in order: size 0 and count 0 is an empty section,
// otherwise the body at the entry's offset (or at header_length for offset 0).
std::expected<std::vector<QxdSection>, std::string> parse_toc_sections(const TocList& toc,
                                                                       base::ByteView data,
                                                                       std::uint64_t header_length);

}  // namespace qxd
