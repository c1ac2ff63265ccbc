// The Vault page's list: what each contact's conversation holds, by bin.

#include <algorithm>

#include "qorvat/types/attach_kind.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"

namespace qorvat::ui {
namespace {

constexpr std::size_t kListed = 12;
constexpr std::uint8_t kText = 0, kWaves = 1, kPictures = 2, kSongs = 3, kFiles = 4, kKept = 5;

struct RowSize {
  std::uint64_t bytes = 0;
  std::uint8_t bin = kText;
};

// A row's bytes and bin: a call row counts its recorded payload, a plain row
// its text, a row with a file or attachment the file's size in the bin of its
// kind; a kept wave recording is a wave whatever else it carries.
RowSize row_size(const conversation::MessageRow& row) {
  if (!row.attachment && !row.file) {
    if (row.wave_out != 0) return {row.wave_env.size(), kWaves};
    std::uint64_t text = row.content.size();
    for (const conversation::RowMark& mark : row.marks) text += mark.text.size();
    return {text, kText};
  }
  const std::uint64_t bytes = row.file ? row.file->file_size : row.attach_pv.size();
  if (recording_marker(row) == kCallRecordingRole) return {bytes, kWaves};
  if (!row.attachment) return {bytes, kFiles};
  switch (static_cast<types::AttachKind>(row.attachment->attach_kind)) {
    case types::AttachKind::Image:
    case types::AttachKind::RawImage: return {bytes, kPictures};
    case types::AttachKind::Audio: return {bytes, kSongs};
    default: return {bytes, kFiles};
  }
}

bool counts(const conversation::MessageRow& row, std::uint8_t row_bin, std::uint8_t bin) {
  if (bin == 0) return true;
  if (bin == kKept) return row.star > 0;
  return row_bin == bin;
}

}  // namespace

std::vector<VaultBinEntry> vault_bin_list(AppState& app, std::uint8_t bin) {
  std::vector<VaultBinEntry> out;
  for (std::size_t c = 0; c < app.contacts.size(); ++c) {
    const conversation::Conversation* conv = conversation_for_contact(app, c);
    if (conv == nullptr) continue;
    VaultBinEntry entry;
    for (const conversation::MessageRow& row : conv->rows) {
      // Hidden rows and rows of a special payload (bond offers and the like) are not kept content.
      if (row.deleted || row.control) continue;
      const RowSize size = row_size(row);
      if (!counts(row, size.bin, bin)) continue;
      entry.bytes += size.bytes;
      ++entry.rows;
    }
    if (entry.bytes == 0) continue;
    entry.name = contact_label(app, c);
    out.push_back(std::move(entry));
  }
  std::ranges::stable_sort(out, std::greater{}, &VaultBinEntry::bytes);
  if (out.size() > kListed) out.resize(kListed);
  return out;
}

}  // namespace qorvat::ui
