#include <cstddef>

#include "qorvat/ui/qorvat_app/orb/orb.hpp"

namespace qorvat::ui {

namespace orb_data {
// Defined in the source orb_gen writes at build time.
extern const unsigned char kDocument[];
extern const std::size_t kDocumentSize;
}  // namespace orb_data

base::ByteView orb_asset() { return {orb_data::kDocument, orb_data::kDocumentSize}; }

}  // namespace qorvat::ui
