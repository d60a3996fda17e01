// Reading a response's header block: the lines after the status line, each
// "Name: value", separated by CR LF (or LF). Portable, so the HTTP client's
// header lookup is tested without Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovira {

// The value of the first header of that name (case-insensitive), without the
// blanks and tabs around it; "" when the block has no such header.
std::string headerValue(std::string_view block, std::string_view name);

// A request's own headers as one block: "Name: value" lines, each ended by
// CR LF. A pair whose name or value is empty, holds a control character, or
// whose name holds a ":" is left out: it could start a header of its own.
std::string requestHeaderBlock(const std::vector<std::pair<std::string, std::string>>& headers);

// The body's length as the block's Content-Length declares it; -1 when it
// declares none (a chunked body) or the value is no plain number.
int64_t declaredLength(std::string_view block);

}  // namespace tovira
