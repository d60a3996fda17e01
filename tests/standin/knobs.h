// The environment variables through which a test steers the stand-in. Each is
// read when it matters, not once, so a test may change it between calls.
// They are read with GetEnvironmentVariableW: the C runtime's copy of the
// environment does not see SetEnvironmentVariableW.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovira::standin {

std::optional<std::wstring> envVar(const wchar_t* name);

// TOVIRA_STANDIN_FAIL names the one step that fails: "create", "env" or
// "controller". Without TOVIRA_STANDIN_FAIL_TIMES every attempt at it fails;
// with N, only the first N attempts of this process do. The count starts
// again whenever either variable has changed since the last attempt at any
// step, so a test that sets them gets a fresh count.
bool failAt(std::wstring_view step);

// A switch such as TOVIRA_STANDIN_NO_V3: on when set to anything but "" or "0".
bool knobOn(const wchar_t* name);

// TOVIRA_STANDIN_VERSION, or the version the stand-in was built to report.
// Set but empty means no runtime is installed.
std::wstring browserVersion();

// TOVIRA_STANDIN_MAPPING_FAIL: the result the host mapping returns instead
// of S_OK, written in hex ("0x80070005") or decimal; E_FAIL if unreadable.
std::optional<HRESULT> mappingFailure();

}  // namespace tovira::standin
