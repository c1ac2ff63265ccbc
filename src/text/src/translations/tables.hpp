#pragma once
// The languages that have a table of their own, one line each; the text
// lookup reaches them through ui_text_languages.cpp.

#include "frame.hpp"

namespace qorvat::text::translations {

namespace spanish { extern const Table kTable; }
namespace portuguese { extern const Table kTable; }
namespace french { extern const Table kTable; }
namespace german { extern const Table kTable; }
namespace italian { extern const Table kTable; }
namespace russian { extern const Table kTable; }
namespace ukrainian { extern const Table kTable; }
namespace polish { extern const Table kTable; }
namespace turkish { extern const Table kTable; }
namespace filipino { extern const Table kTable; }
namespace vietnamese { extern const Table kTable; }
namespace hindi { extern const Table kTable; }
namespace maori { extern const Table kTable; }
namespace swahili { extern const Table kTable; }
namespace indonesian { extern const Table kTable; }

}  // namespace qorvat::text::translations
