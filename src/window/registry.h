// How a value read from the registry counts as the DWORD the program stores:
// the decision apart from the registry calls (registry_win.h), so it is
// tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovira {

inline constexpr uint32_t kRegDword = 4;  // REG_DWORD
inline constexpr uint32_t kRegQword = 11;  // REG_QWORD

// A stored value as a DWORD: a REG_DWORD of exactly 4 bytes as it is, a
// REG_QWORD of exactly 8 bytes by its low 32 bits (both little-endian);
// any other type or size is no value.
std::optional<uint32_t> dwordFromRegistryValue(uint32_t type, std::string_view bytes);

}  // namespace tovira
