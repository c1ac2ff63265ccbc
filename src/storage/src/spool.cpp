/*
 * Keeps a partly received file on disk as a spool: an 8-byte little-endian length, a register
 * document of that length, then one fixed place for each slot. Encoding creates the file at its
 * full size with the slots still zero. Decoding reads the register back and accepts the file only
 * if the layout worked out from it ends exactly at the file's size. Which slots are filled is not
 * recorded but found by looking for zeros, so tracking an opened spool scans the file first and
 * then enters it in the table.
 */
#include "qorvat/storage/spool.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/conversions.hpp"
#include "qxd/required_field.hpp"
#include "qxd/verified.hpp"
#include "yelb/field_setters.hpp"

namespace qorvat::storage {
namespace {

namespace fs = std::filesystem;
using qxd::Kind;
using qxd::QxdType;
using qxd::TypeConstraint;

// The caller passes the error number in, because errno may change before the text is built.
std::string io_text(std::string_view step, const fs::path& path, int err) {
  return base::format("spool: {} {}: {}", step, path.string(), std::strerror(err));
}

// Every byte of `out` from `offset`; ENODATA when the file ends first.
int read_exact(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < out.size()) {
    // pread may return fewer bytes than asked, so each turn continues from what has arrived. The
    // offset is explicit, and the descriptor's own position plays no part.
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENODATA;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int write_exact(int fd, base::ByteView bytes, std::uint64_t offset) {
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + put, bytes.size() - put, static_cast<off_t>(offset + put));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as an I/O error; looping on it might never end.
    if (n <= 0) return n < 0 ? errno : EIO;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

QxdType hash_value(const Hash32& h) { return QxdType::bytes(Kind::hb, base::Bytes(h.begin(), h.end())); }

// Builds the typed section for a register, with version 1. Each value goes through a setter that
// can refuse it, and the first refusal is returned.
std::expected<qxd::TypedSection, qxd::QxdSchemaError> register_section(const SpoolRegister& reg) {
  auto section = qxd::TypedSection::set_u8(qxd::TypedSection{spool_register_schema().clone(), {}}, "version", 1);
  if (!section) return section;
  const std::pair<const char*, QxdType> values[] = {
      {"name", QxdType::x(reg.name)},   {"hash", hash_value(reg.hash)}, {"size", QxdType::u(reg.size)},
      {"csz", QxdType::u(reg.csz)},     {"ovh", QxdType::u(reg.ovh)},
  };
  for (const auto& [name, value] : values) {
    if (auto r = yelb::section_set_value(*section, name, value); !r) return std::unexpected(r.error());
  }
  // `from` is optional: when unset, the field is left out altogether, and reading it back leaves
  // it unset too.
  if (reg.from) {
    if (auto r = yelb::section_set_value(*section, "from", hash_value(*reg.from)); !r) return std::unexpected(r.error());
  }
  return section;
}

// The register of a verified document, or none when anything is missing or ill-typed.
std::optional<SpoolRegister> read_register(base::ByteView doc) {
  if (!qxd::parse_verified_header(doc)) return std::nullopt;
  auto section = qxd::read_typed_section(spool_register_schema().clone(), doc);
  if (!section) return std::nullopt;
  const auto& fields = section->fields;
  SpoolRegister reg;
  const auto* name = qxd::field(fields, "name");
  // The kind is checked before text_payload is dereferenced below.
  if (name == nullptr || name->values.empty() || name->values.front().kind() != Kind::x) return std::nullopt;
  reg.name = *name->values.front().text_payload();
  auto hash = qxd::required_field(fields, "hash");
  if (!hash) return std::nullopt;
  reg.hash = *hash;
  auto size = qxd::field_u64(fields, "size");
  auto csz = qxd::field_u64(fields, "csz");
  auto ovh = qxd::field_u64(fields, "ovh");
  // csz and ovh are stored as general unsigned numbers but held in 32 bits, so larger ones are
  // refused here and not cut short by the casts.
  if (!size || !csz || !ovh || *csz > UINT32_MAX || *ovh > UINT32_MAX) return std::nullopt;
  reg.size = *size;
  reg.csz = static_cast<std::uint32_t>(*csz);
  reg.ovh = static_cast<std::uint32_t>(*ovh);
  // The one field whose absence doesn't reject the register.
  if (auto from = qxd::required_field(fields, "from")) reg.from = *from;
  return reg;
}

}  // namespace

// Built once on first use and then shared; readers and writers clone it to get a copy of their
// own.
const qxd::SectionSchema& spool_register_schema() {
  static const qxd::SectionSchema schema{
      "spool",
      {
          {"version", TypeConstraint::Code::AnyUnsigned},
          {"name", TypeConstraint::Code::Utf8Text},
          {"hash", TypeConstraint::Code::AnyHash},
          {"size", TypeConstraint::Code::AnyUnsigned},
          {"csz", TypeConstraint::Code::AnyUnsigned},
          {"ovh", TypeConstraint::Code::AnyUnsigned},
          {"from", TypeConstraint::Code::AnyHash},
      },
      std::nullopt};
  return schema;
}

// Writes the length and the register, and returns the open file with its layout. With a 300-byte
// document, size 1000, csz 400 and ovh 16, the slots are 416, 416 and 216 bytes, the first starts
// at 308 and the file ends at 1356.
std::expected<SpoolFile, std::string> encode_spool_register(const fs::path& path, const SpoolRegister& reg) {
  auto section = register_section(reg);
  if (!section) return std::unexpected(section.error().display());
  qxd::QxdSection body("spool");
  body.fields = std::move(section->fields);
  qxd::QxdBuilder builder;
  builder.add_section(std::move(body));
  auto doc = builder.build();
  if (!doc) return std::unexpected(doc.error());

  const auto sizes = spool_slot_lengths(reg.size, reg.csz, reg.ovh);
  // Worked out before the file is opened: opening truncates, so a register with no valid layout
  // must fail while an existing file is still intact.
  auto layout = spool_layout(8 + doc->size(), sizes);
  if (!layout) return std::unexpected(layout.error());

  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. A newly
  // created file can be read and written by its owner only.
  base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(io_text("create", path, errno));
  std::uint8_t length[8];
  base::store_u64_le(length, doc->size());
  // Sets the final size in one step. The file was just emptied, so every slot now reads as zeros,
  // which is how missing_spool_slots knows it as missing.
  if (::ftruncate(fd.get(), static_cast<off_t>(layout->end)) != 0) return std::unexpected(io_text("size", path, errno));
  if (int err = write_exact(fd.get(), length, 0)) return std::unexpected(io_text("write", path, err));
  if (int err = write_exact(fd.get(), *doc, 8)) return std::unexpected(io_text("write", path, err));
  return SpoolFile{std::move(fd), std::move(*layout)};
}

// An error means that a file operation failed. A file that is not there, or whose contents don't
// make a valid spool, gives an empty result instead, so callers can tell the two apart.
std::expected<std::optional<OpenSpool>, std::string> decode_spool_register(const fs::path& path) {
  using Result = std::optional<OpenSpool>;
  base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    if (errno == ENOENT) return Result();
    return std::unexpected(io_text("open", path, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_text("inspect", path, errno));
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < 8) return Result();
  std::uint8_t length[8];
  if (int err = read_exact(fd.get(), length, 0)) return std::unexpected(io_text("read", path, err));
  const std::uint64_t l = base::load_u64_le(length);
  // The upper limit is tested before l + 8 is formed and before a buffer is sized, so a wild
  // length from the file reaches neither.
  if (l == 0 || l > kMaxSpoolRegister || file_size < l + 8) return Result();
  base::Bytes doc(static_cast<std::size_t>(l));
  if (int err = read_exact(fd.get(), doc, 8)) return std::unexpected(io_text("read", path, err));

  auto reg = read_register(doc);
  // The slot count below divides by csz.
  if (!reg || reg->csz == 0) return Result();
  // Every slot takes at least one window of the file: a register that claims
  // more slots than fit is not this file's, and nothing is sized for it.
  const std::uint64_t slots = reg->size / reg->csz + (reg->size % reg->csz != 0);
  if (slots > file_size / kSpoolWindow) return Result();
  const auto sizes = spool_slot_lengths(reg->size, reg->csz, reg->ovh);
  // A register of size 0 has no slots and is not taken as a spool.
  if (sizes.empty()) return Result();
  auto layout = spool_layout(l + 8, sizes);
  // The end must match exactly: a file cut short or grown no longer fits its register.
  if (!layout || layout->end != file_size) return Result();
  return Result(OpenSpool{std::move(*reg), std::move(*layout), std::move(fd)});
}

// Whether the file has a hole (a run of unwritten zeros of at least one block,
// holding many whole windows) within [offset, offset + size); false when the
// file system cannot tell.
bool hole_within(int file, std::uint64_t offset, std::uint64_t size) {
  // SEEK_HOLE gives the first hole at or after the offset; the end of the file counts as one. It
  // moves the descriptor's position, which the pread and pwrite calls here don't use.
  const off_t hole = ::lseek(file, static_cast<off_t>(offset), SEEK_HOLE);
  // A hole may start in the middle of a window. Two windows' worth of zeros contain at least one
  // whole window counted from the slot's start, wherever they begin, so this agrees with what
  // slot_is_filled would find.
  return hole >= 0 && static_cast<std::uint64_t>(hole) + kSpoolWindow * 2 <= offset + size;
}

// One flag per slot, in slot order, true for missing. A read error ends the scan with no partial
// answer.
std::expected<std::vector<bool>, std::string> missing_spool_slots(int file, const SpoolLayout& layout) {
  std::vector<bool> missing;
  missing.reserve(layout.sizes.size());
  base::Bytes buf;
  for (std::size_t i = 0; i < layout.sizes.size(); ++i) {
    const auto size = static_cast<std::size_t>(layout.sizes[i]);
    // A slot never written is a hole: missing without reading it.
    if (hole_within(file, layout.offsets[i], size)) {
      missing.push_back(true);
      continue;
    }
    // The buffer only grows and is shared by all slots, so the span below limits the check to this
    // slot; bytes of a longer one may lie behind it.
    if (buf.size() < size) buf.resize(size);
    const std::span<std::uint8_t> slot(buf.data(), size);
    if (int err = read_exact(file, slot, layout.offsets[i])) {
      return std::unexpected(base::format("spool: read slot {}: {}", i, std::strerror(err)));
    }
    missing.push_back(!slot_is_filled(slot));
  }
  return missing;
}

// A scan that fails counts as nothing filled.
std::uint32_t count_filled_slots(int file, const SpoolLayout& layout) {
  std::uint32_t filled = 0;
  if (auto missing = missing_spool_slots(file, layout)) {
    for (bool m : *missing) filled += !m;
  }
  return filled;
}

// Enters the spool in the table under its hash, replacing an entry already there, and returns the
// counts.
SpoolCounts record_open_spool(SpoolTable& table, const Hash32& hash, SpoolRegister reg, SpoolLayout layout,
                              base::UniqueFd file, fs::path path, const Hash32& first, const Hash32& second,
                              std::uint32_t filled, base::Clock& clock) {
  SpoolCounts counts;
  // Taken before the layout is moved into the entry.
  counts.total = static_cast<std::uint32_t>(layout.sizes.size());
  // `filled` comes from the caller, so it is capped at the number of slots.
  counts.filled = std::min(filled, counts.total);
  counts.any_filled = counts.filled != 0;
  SpoolEntry entry{std::move(reg), std::move(layout), std::move(path), first, second,
                   clock.monotonic_now(), std::move(file), counts.filled, false};
  entry.active = entry.opened;
  // Shared by all tables, so each opening in the process gets its own number, starting at 1, and a
  // spool reopened under the same hash can be told from the earlier one. Only uniqueness matters,
  // so relaxed order is enough.
  static std::atomic<std::uint64_t> openings{0};
  entry.opening = openings.fetch_add(1, std::memory_order_relaxed) + 1;
  table.insert_or_assign(hash, std::move(entry));
  return counts;
}

SpoolCounts track_open_spool(SpoolTable& table, const Hash32& hash, SpoolRegister reg, SpoolLayout layout,
                             base::UniqueFd file, fs::path path, const Hash32& first, const Hash32& second,
                             base::Clock& clock) {
  // Must run before the call below, which moves both the file and the layout away.
  const std::uint32_t filled = count_filled_slots(file.get(), layout);
  return record_open_spool(table, hash, std::move(reg), std::move(layout), std::move(file), std::move(path), first,
                           second, filled, clock);
}

}  // namespace qorvat::storage
