// A page message cut into its call: "id|command:argument". Pure text work on
// the UTF-8 bytes, apart from the dispatcher, so every framing rule is tested
// without a web view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovira {

struct Call {
  std::string id, command, argument;
};

// The first "|" splits id from the rest only when it is not the first byte;
// likewise the first ":" of the rest splits command from argument. Otherwise
// the id (or the argument) is empty and the rest (or the command) is the whole
// text, so "|hb" is the command "|hb" and "d1|:hb" the command ":hb". Later
// "|" and ":" are ordinary bytes.
Call parseMessage(std::string_view utf8);

// A command's decimal argument: an optional "+" or "-", then decimal digits
// and nothing else. Empty or malformed text is 0; a number beyond the signed
// 64-bit range is the nearest limit.
int64_t argInt(std::string_view text);

// The "rot" command's argument: 0 to 3; anything else, unparsable text
// included, means 0.
int64_t rotationArgument(std::string_view argument);

}  // namespace tovira
