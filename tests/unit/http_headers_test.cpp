#include "sys/http_headers.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

constexpr char kBlock[] =
    "HTTP/1.1 404 Not Found\r\n"
    "Content-Type: text/plain\r\n"
    "date:   Sun, 06 Nov 1994 08:49:37 GMT \t\r\n"
    "Date: Mon, 07 Nov 1994 08:49:37 GMT\r\n"
    "X-Empty:\r\n"
    "\r\n";

TEST(HeaderValue, FirstOfThatNameIgnoringCaseAndTrimmed) {
  EXPECT_EQ(headerValue(kBlock, "Date"), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(headerValue(kBlock, "DATE"), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(headerValue(kBlock, "content-type"), "text/plain");
}

TEST(HeaderValue, AbsentOrEmptyGivesEmpty) {
  EXPECT_EQ(headerValue(kBlock, "Location"), "");
  EXPECT_EQ(headerValue(kBlock, "X-Empty"), "");
  EXPECT_EQ(headerValue("", "Date"), "");
  EXPECT_EQ(headerValue("HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK"), "");
  EXPECT_EQ(headerValue(kBlock, "Dat"), "");
}

TEST(HeaderValue, BareLineFeedsAndALastLineWithoutBreak) {
  EXPECT_EQ(headerValue("HTTP/1.1 200 OK\nA: 1\nB: 2", "B"), "2");
}

TEST(DeclaredLength, APlainNumberOrMinusOne) {
  EXPECT_EQ(declaredLength("HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n"), 1048576);
  EXPECT_EQ(declaredLength("HTTP/1.1 200 OK\r\ncontent-length:0\r\n"), 0);
  for (const char* block : {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n",
                            "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n", "HTTP/1.1 200 OK\r\nContent-Length: \r\n",
                            "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n"})
    EXPECT_EQ(declaredLength(block), -1) << block;
}

TEST(RequestHeaderBlock, ValidatorsGoAsTheyAreAndNothingCanStartAHeaderOfItsOwn) {
  EXPECT_EQ(requestHeaderBlock({{"If-None-Match", "W/\"5f1e\""}, {"If-Modified-Since", "Sun, 03 Jan 2027 22:00:00 GMT"}}),
            "If-None-Match: W/\"5f1e\"\r\nIf-Modified-Since: Sun, 03 Jan 2027 22:00:00 GMT\r\n");
  EXPECT_EQ(requestHeaderBlock({}), "");
  EXPECT_EQ(requestHeaderBlock({{"If-None-Match", "\"a\"\r\nHost: elsewhere"},
                                {"If-None-Match", std::string("\"a\"\0x", 5)},
                                {"If-None-Match", "tab\there"},
                                {"X-A: b", "c"},
                                {"", "v"},
                                {"If-None-Match", ""},
                                {"If-Modified-Since", "Sun, 03 Jan 2027 22:00:00 GMT"}}),
            "If-Modified-Since: Sun, 03 Jan 2027 22:00:00 GMT\r\n");
}

}  // namespace
}  // namespace tovira
