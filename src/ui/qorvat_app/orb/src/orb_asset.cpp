#include "qorvat/app/orb.hpp"

extern "C" const unsigned char qorvat_orb_asset[];
extern "C" const unsigned char qorvat_orb_asset_end[];

namespace qorvat::app {

base::ByteView orb_asset() {
  return {qorvat_orb_asset, static_cast<std::size_t>(qorvat_orb_asset_end - qorvat_orb_asset)};
}

}  // namespace qorvat::app
