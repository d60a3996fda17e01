// The program's one persistent setting lives in the user's registry hive,
// under HKEY_CURRENT_USER\Software\Tovira. Failures are never reported: a
// failed read counts as no value, a failed write loses the setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovira {

// The value read as registry.h's dwordFromRegistryValue decides.
std::optional<uint32_t> regGetDWORD(const std::string& name);
void regSetDWORD(const std::string& name, uint32_t value);

}  // namespace tovira
