/*
 * Publishes encrypted content that just chosen readers can open, and later lets more readers in.
 * The content is uploaded once under a random id, and each reader gets a small sealed slot holding
 * the capsule with that id and the content key. Publishing does not record the capsule: the caller
 * does so with record_scoped_publish after success. grant_scoped_reader reads that record back to
 * write slots for new readers without uploading the content again, so both sides must use the same
 * label.
 */
#include "qorvat/storage/scoped_publish.hpp"

#include <algorithm>
#include <string_view>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/log_helpers.hpp"
#include "zemk/blob_service.hpp"

namespace qorvat::storage {
namespace {

using logging::LogValue;

constexpr std::string_view kPublishedTag = "QORVAT_SCOPED_PUBLISHED_v";
constexpr std::string_view kPublishedName = "scoped_published";

// Hashing gives a fixed-size input whatever the label's length, and the zero byte marks where the
// tag ends and the label begins.
EntryKey published_key(base::ByteView label) {
  base::Bytes input(kPublishedTag.begin(), kPublishedTag.end());
  input.push_back(0x00);
  input.insert(input.end(), label.begin(), label.end());
  const auto label_hash = primitives::blake3(input);
  return entry_key(kPublishedName, label_hash);
}

// Writes one reader's slot; the service's text on failure.
std::expected<void, std::string> write_slot(const zemk::ScopedSlot& slot, const ScopedContext& context) {
  auto put = zemk::zemk_blob_put(context.endpoint, scoped_slot_name(slot.id), slot.sealed, context.signer, context.hp,
                                 *context.clock);
  if (!put) return std::unexpected(put.error().display());
  return {};
}

}  // namespace

// The fixed text followed by the owner's raw key. Grants look up the record under this label, so a
// publication recorded under another one is not found.
base::Bytes avatar_scope_label(const zemk::Key32& owner) {
  constexpr std::string_view kPrefix = "avatar";
  base::Bytes label;
  label.reserve(kPrefix.size() + owner.size());
  label.insert(label.end(), kPrefix.begin(), kPrefix.end());
  label.insert(label.end(), owner.begin(), owner.end());
  return label;
}

std::string scoped_slot_name(std::span<const std::uint8_t, 32> id) { return base::base64url_encode(id); }

std::expected<ScopedPublication, std::string> publish_scoped_content(base::ByteView content,
                                                                     const std::vector<ScopedReader>& readers,
                                                                     base::ByteView label,
                                                                     const ScopedContext& context) {
  ScopedPublication out;
  // One draw fills both halves: bytes 0 to 31 are the id and bytes 32 to 63 the key, so each
  // publication gets a new name and a new key.
  primitives::random_bytes(out.capsule.span());  // the content id, then the content key
  std::copy_n(out.capsule.span().begin(), 32, out.content_id.begin());

  const auto key = std::span<const std::uint8_t, 32>(out.capsule.span().subspan<32, 32>());
  auto sealed = primitives::seal_box(key, content, out.content_id);
  if (!sealed) return std::unexpected(std::string("scoped: content seal failed"));
  const base::Bytes& blob = *sealed;
  // The content goes up before the slots, so a reader never finds a slot whose content has yet to
  // be uploaded.
  auto put = zemk::zemk_blob_put(context.endpoint, scoped_slot_name(out.content_id), blob, context.signer, context.hp,
                                 *context.clock);
  if (!put) return std::unexpected("scoped: content upload failed: " + put.error().display());

  // Every reader is sealed before any slot is written.
  auto slots = zemk::seal_scoped_slots(readers, label, out.capsule.span());
  if (!slots) return std::unexpected(std::move(slots.error()));
  // One failed slot does not stop the rest. Slots are matched to readers by index, which relies on
  // seal_scoped_slots keeping their order. With 3 readers and 1 failure the call succeeds with
  // written 2 and one entry in failed.
  for (std::size_t i = 0; i < slots->size(); ++i) {
    auto written = write_slot((*slots)[i], context);
    if (written) {
      ++out.written;
    } else {
      log_info_values("SCOPED: slot write failed (one reader): {}", {display_to_string(written.error())});
      out.failed.push_back(readers[i]);
    }
  }
  log_info_values("SCOPED: published {} bytes, {}/{} reader slot(s) written",
                  {LogValue::of_unsigned(blob.size()), LogValue::of_unsigned(out.written),
                   LogValue::of_unsigned(readers.size())});
  // A publication no reader can reach is not done: the caller must not record it.
  if (!readers.empty() && out.written == 0) {
    return std::unexpected(base::format("scoped: no reader slot written (0/{})", readers.size()));
  }
  return out;
}

// A failed write is logged and not reported to the caller; the published content stays up, but
// later grants will not find this capsule.
void record_scoped_publish(base::ByteView label, zemk::ReaderCapsule capsule, yelb::DeviceVault& vault) {
  auto put = vault.put(published_key(label), capsule);
  if (!put) {
    log_info_values("SCOPED: could not record what we published: {}", {display_to_string(base::format("{}", put.error()))});
  }
}

std::optional<base::Secret<zemk::kCapsuleSize>> scoped_published_record(base::ByteView label,
                                                                        yelb::DeviceVault& vault) {
  auto got = vault.get(published_key(label));
  // A failed read, a missing entry and an entry of the wrong size all count as no record.
  if (!got || !*got || (*got)->size() != zemk::kCapsuleSize) return std::nullopt;
  base::Secret<zemk::kCapsuleSize> capsule;
  std::copy((*got)->begin(), (*got)->end(), capsule.span().begin());
  // The capsule holds the content key, so the plain buffer is cleared once its bytes are in the
  // Secret.
  base::wipe(**got);
  return capsule;
}

// The result lists just the readers whose slot write failed. A reader skipped because there is no
// record, or because sealing failed, is not in it, and without a vault the list is empty.
std::vector<ScopedReader> grant_scoped_reader(const ScopedGrantJob& job) {
  std::vector<ScopedReader> failed;
  if (!job.vault) return failed;
  const base::Bytes label = avatar_scope_label(job.owner);
  for (const ScopedReader& reader : job.readers) {
    // Read per reader: a publication recorded meanwhile is granted from then on.
    auto capsule = scoped_published_record(label, *job.vault);
    if (!capsule) continue;
    // The recorded capsule is sealed as it is, so the new reader gets the same id and key as the
    // earlier ones.
    auto slot = zemk::seal_scoped_slot(reader, label, capsule->span());
    if (!slot) continue;
    auto written = write_slot(*slot, job.context);
    if (written) {
      log_info_values("SCOPED: granted a reader access to the existing blob", {});
    } else {
      log_info_values("SCOPED: grant failed: {}", {display_to_string(written.error())});
      failed.push_back(reader);
    }
  }
  return failed;
}

}  // namespace qorvat::storage
