#include "bridge/time_query.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace tovira {
namespace {

// A query the test lets finish when it wants, on a real thread of its own,
// and the replies the page got.
struct Rig {
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;         // queries started
  int running = 0;         // queries inside ask() now
  int mostAtOnce = 0;
  std::vector<std::string> answers;  // what the next queries give, in order
  bool release = false;
  std::multimap<std::string, std::string> replies;  // id -> value
  std::vector<std::thread> threads;

  TimeQueryHooks hooks() {
    TimeQueryHooks h;
    h.ask = [this] {
      std::unique_lock<std::mutex> hold(lock);
      ++running;
      mostAtOnce = std::max(mostAtOnce, running);
      const std::string answer = answers.at(static_cast<size_t>(started - 1));
      changed.notify_all();
      changed.wait(hold, [this] { return release; });
      release = false;
      --running;
      return answer;
    };
    h.unanswered = [] { return std::string("{\"ok\":0}"); };
    h.reply = [this](const std::string& id, const std::string& value) {
      std::lock_guard<std::mutex> hold(lock);
      replies.emplace(id, value);
      changed.notify_all();
    };
    h.start = [this](std::function<void()> work) {
      {
        std::lock_guard<std::mutex> hold(lock);
        ++started;
      }
      threads.emplace_back(std::move(work));
    };
    return h;
  }
  void waitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, done);
  }
  void finishQuery() {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
    changed.notify_all();
  }
  ~Rig() {
    for (std::thread& t : threads) t.join();
  }
};

TEST(TimeQuery, AFloodOfCallsRunsOneQueryTheNewestWaitAndTheOldestAreAnsweredErr) {
  Rig rig;
  rig.answers = {"{\"ok\":1,\"t\":1}", "{\"ok\":1,\"t\":2}"};
  TimeQuery query;
  const TimeQueryHooks hooks = rig.hooks();
  query.request("d0", hooks);
  rig.waitFor([&] { return rig.running == 1; });
  for (int i = 1; i < 2000; ++i) query.request("d" + std::to_string(i), hooks);
  EXPECT_EQ(rig.started, 1);
  {
    std::lock_guard<std::mutex> hold(rig.lock);
    EXPECT_EQ(rig.replies.size(), 2000 - kMaxWaitingTimeCalls) << "answered while the query still runs";
  }
  rig.finishQuery();
  rig.waitFor([&] { return rig.replies.size() == 2000; });
  const int firstWaiting = 2000 - static_cast<int>(kMaxWaitingTimeCalls);
  for (int i = 0; i < 2000; ++i) {
    const auto [first, last] = rig.replies.equal_range("d" + std::to_string(i));
    ASSERT_EQ(std::distance(first, last), 1) << "d" << i << " answered once";
    EXPECT_EQ(first->second, i < firstWaiting ? "err" : "{\"ok\":1,\"t\":1}") << "d" << i;
  }

  // Once answered, the next call starts a fresh query with a fresh answer.
  query.request("e1", hooks);
  rig.waitFor([&] { return rig.running == 1; });
  rig.finishQuery();
  rig.waitFor([&] { return rig.replies.count("e1") == 1; });
  EXPECT_EQ(rig.replies.find("e1")->second, "{\"ok\":1,\"t\":2}");
  EXPECT_EQ(rig.started, 2);
  EXPECT_EQ(rig.mostAtOnce, 1);
}

TEST(TimeQuery, AnIdLongerThanAnyPagesIsAnsweredErrAndStartsNothing) {
  Rig rig;
  TimeQuery query;
  const std::string longest(kMaxCallIdBytes, 'i');
  const std::string tooLong(kMaxCallIdBytes + 1, 'i');
  query.request(tooLong, rig.hooks());
  query.request(std::string(2048, 'j'), rig.hooks());
  EXPECT_EQ(rig.started, 0);
  EXPECT_EQ(rig.replies, (std::multimap<std::string, std::string>{{tooLong, "err"}, {std::string(2048, 'j'), "err"}}));
  rig.answers = {"{\"ok\":1}"};
  query.request(longest, rig.hooks());
  rig.waitFor([&] { return rig.running == 1; });
  rig.finishQuery();
  rig.waitFor([&] { return rig.replies.count(longest) == 1; });
  EXPECT_EQ(rig.replies.find(longest)->second, "{\"ok\":1}");
}

TEST(TimeQuery, WithoutAThreadEveryCallIsAnsweredAtOnceAndTheNextOneTriesAgain) {
  std::vector<std::pair<std::string, std::string>> replies;
  int tries = 0;
  TimeQueryHooks hooks;
  hooks.ask = [] { return std::string("never asked"); };
  hooks.unanswered = [] { return std::string("{\"ok\":0}"); };
  hooks.reply = [&](const std::string& id, const std::string& v) { replies.emplace_back(id, v); };
  hooks.start = [&](std::function<void()>) {
    ++tries;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  TimeQuery query;
  query.request("a", hooks);
  query.request("b", hooks);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(replies, (std::vector<std::pair<std::string, std::string>>{{"a", "{\"ok\":0}"}, {"b", "{\"ok\":0}"}}));
}

TEST(TimeQuery, AQueryThatThrowsAnswersItsCallersAndEndsNothingElse) {
  std::vector<std::pair<std::string, std::string>> replies;
  TimeQueryHooks hooks;
  hooks.ask = []() -> std::string { throw std::bad_alloc(); };
  hooks.unanswered = [] { return std::string("{\"ok\":0}"); };
  hooks.reply = [&](const std::string& id, const std::string& v) { replies.emplace_back(id, v); };
  // The work runs on a real thread: an exception leaving it would end the test program.
  hooks.start = [](std::function<void()> work) { std::thread(std::move(work)).join(); };
  TimeQuery query;
  query.request("a", hooks);
  query.request("b", hooks);
  EXPECT_EQ(replies, (std::vector<std::pair<std::string, std::string>>{{"a", "{\"ok\":0}"}, {"b", "{\"ok\":0}"}}));
}

}  // namespace
}  // namespace tovira
