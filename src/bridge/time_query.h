// One time query at a time. "time" waits on the network for up to about
// half a minute; a page that asks again and again (a hostile one asked 2,000
// times at once) must not start a query, and a thread, for each call. The
// first call starts the query; calls that come while it runs wait for its
// answer, and when it comes every one of them gets it, under its own id.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tovira {

// What a page may keep waiting: beyond this many calls the oldest is answered
// "err" at once, and a call whose id is longer than the page's own ever are
// is answered "err" without waiting. A page asking in a loop (20,000 calls
// with 2 kB ids) then costs a bounded amount of memory.
inline constexpr size_t kMaxWaitingTimeCalls = 64;
inline constexpr size_t kMaxCallIdBytes = 64;

struct TimeQueryHooks {
  // The query itself: blocks, gives the time reply. Runs on the query's thread.
  std::function<std::string()> ask;
  // The reply when there is no answer to be had: no thread, or a query that
  // threw (a failed allocation, say).
  std::function<std::string()> unanswered;
  // Hands one reply to the page; called from the query's thread, or from
  // the caller's when no thread could be had.
  std::function<void(const std::string& id, const std::string& value)> reply;
  // Runs work on a thread of its own; throws when none can be had.
  std::function<void(std::function<void()> work)> start;
};

class TimeQuery {
 public:
  TimeQuery() = default;
  // The query's thread holds this object: it is never copied or moved.
  TimeQuery(const TimeQuery&) = delete;
  TimeQuery& operator=(const TimeQuery&) = delete;

  // A "time" call with this id; returns at once. The "err" answers of the
  // limits above go out through hooks.reply on the caller's thread.
  void request(std::string id, const TimeQueryHooks& hooks);

 private:
  static std::string unanswered(const TimeQueryHooks& hooks);
  static void answerOne(const std::string& id, const std::string& value, const TimeQueryHooks& hooks);
  // Answers every call waiting now and lets the next call start a query.
  void answerAll(const std::string& value, const TimeQueryHooks& hooks);

  std::mutex lock_;
  std::vector<std::string> waiting_;  // guarded by lock_
  bool running_ = false;              // guarded by lock_
};

}  // namespace tovira
