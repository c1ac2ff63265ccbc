/*
 * Turns a vault error into one line of text: the kind picks the wording, and the text or number
 * stored beside it fills the gap where that wording has one.
 */
#include "belmistrad/error.hpp"

#include "base/format.hpp"

namespace belmistrad {

std::string VaultError::message() const {
  switch (kind) {
    case VaultErrorKind::Io:
      return base::format("I/O: {}", text);
    case VaultErrorKind::BadMagic:
      return "not a belmistrad file (bad magic)";
    case VaultErrorKind::SealVerification:
      return "seal verification failed";
    case VaultErrorKind::Corrupt:
      return base::format("corrupt: {}", text);
    case VaultErrorKind::WriteVerification:
      return base::format("write verification failed at block {}", number);
    case VaultErrorKind::OutOfBounds:
      return base::format("block {} out of device bounds", number);
    case VaultErrorKind::RollbackFence:
      return base::format("rollback fence reached at plow {}", number);
    case VaultErrorKind::TractFull:
      return "tract full \u2014 no dead space in a full lap";
    case VaultErrorKind::Busy:
      return base::format("{} is open in another process", text);
  }
  // Every case above returns, so control gets here when kind matches none of them; the fixed
  // string still gives the caller something to print.
  return "unknown vault error";
}

void to_text(std::string& out, const VaultError& e) { out.append(e.message()); }

}  // namespace belmistrad
