#include "bridge/time_query.h"

#include <exception>
#include <optional>
#include <utility>

namespace tovira {

void TimeQuery::request(std::string id, const TimeQueryHooks& hooks) {
  if (id.size() > kMaxCallIdBytes) return answerOne(id, "err", hooks);
  std::optional<std::string> dropped;
  bool start = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (waiting_.size() >= kMaxWaitingTimeCalls) {
      dropped = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
    }
    waiting_.push_back(std::move(id));
    start = !running_;
    running_ = true;
  }
  if (dropped) answerOne(*dropped, "err", hooks);
  if (!start) return;
  try {
    hooks.start([this, hooks] {
      // Nothing may leave this thread as an exception: it would end the program.
      std::string value;
      try {
        value = hooks.ask();
      } catch (...) {
        value = unanswered(hooks);
      }
      answerAll(value, hooks);
    });
  } catch (...) {
    // No thread to be had: the calls are still answered, at once.
    answerAll(unanswered(hooks), hooks);
  }
}

std::string TimeQuery::unanswered(const TimeQueryHooks& hooks) {
  try {
    return hooks.unanswered();
  } catch (...) {
    return {};
  }
}

void TimeQuery::answerOne(const std::string& id, const std::string& value, const TimeQueryHooks& hooks) {
  try {
    hooks.reply(id, value);
  } catch (...) {
    // This call goes unanswered; the page's own wait ends it.
  }
}

void TimeQuery::answerAll(const std::string& value, const TimeQueryHooks& hooks) {
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ids.swap(waiting_);
    running_ = false;
  }
  for (const std::string& id : ids) {
    try {
      hooks.reply(id, value);
    } catch (...) {
      // This call goes unanswered; the page's own wait ends it.
    }
  }
}

}  // namespace tovira
