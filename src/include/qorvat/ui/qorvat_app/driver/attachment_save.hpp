#pragma once
// Saving an attachment's blob as a file in the user's download folder: on the
// thread "attach-save", the answer reaching the notice line through the
// application's save channel ("saved → {}" or "save failed — see the log").

#include <array>
#include <expected>
#include <filesystem>
#include <string>

#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::services {
class Services;
}

namespace qorvat::ui {

class QorvatApp;

// The name a blob is saved under when its sender gave none: "qorvat-{hash in
// lower-case hex}.{extension of its bytes' kind}".
std::string unnamed_blob_file(const std::array<std::uint8_t, 32>& hash, base::ByteView bytes);

// The thread's work: writes the blob into `folder` (made with its parents)
// under the last component of `name`, or an unnamed_blob_file name when `name`
// is empty; the path written, or why not.
std::expected<std::string, std::string> save_blob_file(services::Services& services, storage::BlobSecret secret,
                                                       const std::array<std::uint8_t, 32>& hash,
                                                       const std::filesystem::path& folder, const std::string& name);

// Starts the save of the blob `hash` under `name`; false (and the notice says
// the save failed) without an identity or a download folder. The thread logs
// "attach: saved to {}", or "attach: save of {}… failed — the blob reads as
// held but did not land" with the hash's first four bytes.
bool save_attachment(QorvatApp& app, const std::string& name, const std::array<std::uint8_t, 32>& hash);

// Saves what the image viewer shows, else what the text viewer shows; nothing
// without either.
void save_viewed_attachment(QorvatApp& app);

}  // namespace qorvat::ui
