// Small Win32 helpers shared by the Windows files: text conversion at the
// API boundary, error values from system codes, the environment.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "sys/error.h"

namespace tovira {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for a Windows error code, asked in US English first
// and then in the default language, without its trailing line break; for
// WinHTTP's codes from winhttp.dll's own messages, or, where it has none,
// "WinHTTP error <code> (ERROR_WINHTTP_<name>)"; otherwise "winapi error
// #<code>".
std::string sysErrorText(DWORD code);

// An error value for a failed call; op and path are given for file operations.
Error winError(DWORD code, std::string op = {}, std::string path = {});

// The value of an environment variable as UTF-8; empty when it is not set.
std::string environmentVariable(const char* name);

}  // namespace tovira
