#include "sys/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace tovira {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using Files = std::map<std::string, std::string>;

const std::string kUrl = "https://localhost:11444/x";

Files filesIn(const fs::path& dir) {
  Files out;
  for (const auto& e : fs::directory_iterator(dir)) out[test::utf8(e.path().filename())] = readFile(e.path());
  return out;
}

// A server's answer as a fetch hands it over: the head, then the body in
// pieces, as WinHTTP reads it. pieceCount of repeat pieces follow the given
// ones, made only as they are asked for (an endless body stays small here).
struct Served {
  MaybeError error;      // the transport's, after the pieces that did arrive
  uint32_t status = 200;
  int64_t declared = -2;  // -2: the length of the given pieces; -1: none (chunked)
  std::vector<std::string> pieces;
  std::string repeat;
  int64_t repeatCount = 0;
};

// What the fake fetch saw the sink do.
struct Seen {
  bool bodyWanted = false;
  int64_t bytesOffered = 0;
  bool stopped = false;
};

FetchFn serve(const Served& s, Seen& seen) {
  return [&s, &seen](const std::string&, const FetchSink& sink) -> MaybeError {
    int64_t length = 0;
    for (const std::string& p : s.pieces) length += static_cast<int64_t>(p.size());
    seen.bodyWanted = sink.head(s.status, s.declared == -2 ? length : s.declared);
    if (!seen.bodyWanted) return s.error;
    const auto offer = [&](const std::string& piece) {
      seen.bytesOffered += static_cast<int64_t>(piece.size());
      if (sink.body(piece)) return true;
      seen.stopped = true;
      return false;
    };
    for (const std::string& p : s.pieces)
      if (!offer(p)) return makeError("stopped by the receiver");
    for (int64_t i = 0; i < s.repeatCount; ++i)
      if (!offer(s.repeat)) return makeError("stopped by the receiver");
    return s.error;
  };
}

// A body of the given pieces; declared -2 names their length, -1 none.
Served body(uint32_t status, int64_t declared, std::vector<std::string> pieces, MaybeError error = std::nullopt) {
  Served s;
  s.error = std::move(error);
  s.status = status;
  s.declared = declared;
  s.pieces = std::move(pieces);
  return s;
}
Served endless(int64_t declared, std::string piece, int64_t count) {
  Served s = body(200, declared, {});
  s.repeat = std::move(piece);
  s.repeatCount = count;
  return s;
}

struct Rig {
  test::TempDir dir;
  std::string target = test::utf8(dir / "setup.exe");
  FileOps files = systemFileOps();
  Seen seen;
  MaybeError get(const Served& s, int64_t minLen, int64_t maxLen) {
    seen = Seen{};
    return downloadWith(kUrl, target, minLen, maxLen, serve(s, seen), files);
  }
};

std::string textOf(const MaybeError& e) { return e ? errorText(*e) : "ok"; }

TEST(Download, EachAnswerEndsAsTheTableSays) {
  const std::string k64(65536, 'k');
  const struct Case {
    const char* what;
    Served served;
    int64_t minLen, maxLen;
    std::string result;
    std::string fileAfter;  // setup.exe afterwards; it held "earlier" before
  } cases[] = {
      {"whole body in pieces", body(200, -2, {"MZ", "12", "345"}), 0, 100, "ok", "MZ12345"},
      {"exactly the maximum", body(200, -2, {"12345", "67890"}), 0, 10, "ok", "1234567890"},
      {"exactly the minimum", body(200, -2, {"12345"}), 5, 10, "ok", "12345"},
      {"chunked, no length", body(200, -1, {"abc", "def"}), 0, 10, "ok", "abcdef"},
      {"empty body", body(200, -2, {}), 0, 10, "ok", ""},
      {"one byte short", body(200, -2, {"1234"}), 5, 10, "short file 4", "earlier"},
      {"declared over the maximum", body(200, 11, {"12345678901"}), 0, 10, "too large (over 10 bytes)",
       "earlier"},
      {"chunked past the maximum", body(200, -1, {"123456", "78901"}), 0, 10, "too large (over 10 bytes)",
       "earlier"},
      {"length that lies low", body(200, 4, {"123456", "78901"}), 0, 10, "too large (over 10 bytes)",
       "earlier"},
      {"not modified", body(304, -2, {}), 0, 10, "http 304", "earlier"},
      {"partial content", body(206, -2, {"123"}), 0, 10, "http 206", "earlier"},
      {"cut off on the way", body(200, 9, {"1234"}), 0, 10,
       "GET " + kUrl + ": connection closed after 4 of 9 bytes", "earlier"},
      {"transport failure in the body", body(200, 9, {"1234"}, makeError("connection reset")), 0, 10,
       "connection reset", "earlier"},
      {"no response", body(0, -1, {}, makeError("connection refused")), 0, 10, "connection refused", "earlier"},
      {"endless body", endless(-1, k64, int64_t{1} << 40), 0, 1 << 20,
       "too large (over 1048576 bytes)", "earlier"},
  };
  for (const Case& c : cases) {
    Rig rig;
    writeFile(rig.dir / "setup.exe", "earlier");
    EXPECT_EQ(textOf(rig.get(c.served, c.minLen, c.maxLen)), c.result) << c.what;
    EXPECT_EQ(filesIn(rig.dir.path()), (Files{{"setup.exe", c.fileAfter}}))
        << c.what << ": a failed download leaves no .part file";
  }
}

TEST(Download, AnOversizedBodyIsStoppedAtOnceAndABodyDeclaredTooLongIsNeverRead) {
  Rig rig;
  const Served forever = endless(-1, std::string(65536, 'e'), int64_t{1} << 40);
  EXPECT_TRUE(rig.get(forever, 0, 1 << 20));
  EXPECT_TRUE(rig.seen.stopped);
  EXPECT_EQ(rig.seen.bytesOffered, (1 << 20) + 65536) << "the first piece past the maximum ends it";

  const Served declared = endless(int64_t{2} << 30, std::string(65536, 'd'), 32768);
  EXPECT_TRUE(rig.get(declared, 0, 1 << 20));
  EXPECT_FALSE(rig.seen.bodyWanted);
  EXPECT_EQ(rig.seen.bytesOffered, 0);
  EXPECT_EQ(filesIn(rig.dir.path()), Files{});
}

TEST(Download, TheBodyGoesToThePartFileAsItArrivesAndIsFlushedBeforeTheRename) {
  Rig rig;
  std::vector<std::string> events;
  const FileOps real = rig.files;
  rig.files.create = [&](const std::string& path, FileSink& out) -> MaybeError {
    events.push_back("create " + fs::path(path).filename().string());
    FileSink file;
    if (MaybeError err = real.create(path, file)) return err;
    out.append = [&events, file, path](std::string_view bytes) {
      MaybeError err = file.append(bytes);
      // What is on the disk at this moment, read beside the open file.
      events.push_back("append " + std::string(bytes) + " -> " + readFile(path));
      return err;
    };
    out.finish = [&events, file] {
      events.push_back("finish");
      return file.finish();
    };
    return std::nullopt;
  };
  rig.files.renameReplacing = [&](const std::string& from, const std::string& to) {
    events.push_back("rename " + fs::path(from).filename().string());
    return real.renameReplacing(from, to);
  };
  EXPECT_EQ(rig.get(body(200, -2, {"ab", "cd"}), 0, 10), std::nullopt);
  EXPECT_EQ(events, (std::vector<std::string>{"create setup.exe.part", "append ab -> ab", "append cd -> abcd",
                                              "finish", "rename setup.exe.part"}));
}

TEST(Download, AFailedWriteStopsTheTransferWithTheWritesErrorAndKeepsNothing) {
  Rig rig;
  writeFile(rig.dir / "setup.exe", "earlier");
  const FileOps real = rig.files;
  rig.files.create = [real](const std::string& path, FileSink& out) -> MaybeError {
    if (MaybeError err = real.create(path, out)) return err;
    auto written = std::make_shared<int>(0);
    out.append = [written, path, append = out.append](std::string_view bytes) -> MaybeError {
      if (++*written == 2) return Error{"write", path, 112, "There is not enough space on the disk."};
      return append(bytes);
    };
    return std::nullopt;
  };
  const MaybeError err = rig.get(body(200, -2, {"aaa", "bbb", "ccc"}), 0, 100);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->op, "write");
  EXPECT_TRUE(err->path.ends_with("setup.exe.part")) << err->path;
  EXPECT_TRUE(rig.seen.stopped);
  EXPECT_EQ(rig.seen.bytesOffered, 6) << "nothing is offered after the failed piece";
  EXPECT_EQ(filesIn(rig.dir.path()), (Files{{"setup.exe", "earlier"}}));
}

TEST(Download, APartFileThatCannotBeCreatedIsTheError) {
  Rig rig;
  fs::create_directory(rig.dir / "setup.exe.part");  // a folder stands in the way
  const MaybeError err = rig.get(body(200, -2, {"MZ"}), 0, 10);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->op, "open");
  EXPECT_FALSE(rig.seen.bodyWanted) << "no body is read with nowhere to put it";
}

TEST(Download, AnyLengthPassesWithAMinimumOfZeroAndThePartFileIsGone) {
  for (const std::string& bytes : {std::string(), std::string("MZ tiny")}) {
    Rig rig;
    writeFile(rig.dir / "setup.exe", "older");
    EXPECT_EQ(rig.get(body(200, -2, {bytes}), 0, 1 << 20), std::nullopt);
    EXPECT_EQ(filesIn(rig.dir.path()), (Files{{"setup.exe", bytes}}));
  }
}

}  // namespace
}  // namespace tovira
