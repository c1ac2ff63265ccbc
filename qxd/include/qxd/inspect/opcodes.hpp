#pragma once
// The names of the drawing opcodes, for display: the two code letters of an
// opcode value ("{" letter letter "}") to the instruction's name. Fixed data;
// a lookup allocates nothing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qxd {

// "add" for 'a' 'd'; nothing for a code without a name (upper-case letters included).
std::optional<std::string_view> opcode_name(std::uint8_t first, std::uint8_t second);

}  // namespace qxd
