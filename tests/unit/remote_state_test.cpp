#include "bridge/remote_state.h"

#include <gtest/gtest.h>

namespace tovira {
namespace {

RemoteState sample() {
  RemoteState s;
  s.checked = 1767488400123;
  s.changed = 1767488000000;
  s.error = "http-503";
  s.errorAt = 1767488500000;
  s.rev = 7;
  s.kind = "sheet";
  s.files = {"remote/tab0.csv", "remote/tab1.csv"};
  s.floor = 41;
  s.validators = {{"\"abc\"", "Sun, 03 Jan 2027 10:00:00 GMT", std::string(64, 'e')}, {"", "", std::string(64, '0')}};
  return s;
}

TEST(RemoteState, TheReplyHasThePagesMembersInNameOrder) {
  EXPECT_EQ(remoteStateReply(sample()),
            R"({"changed":1767488000000,"checked":1767488400123,"error":"http-503","errorAt":1767488500000,)"
            R"("files":["remote/tab0.csv","remote/tab1.csv"],"floor":41,"kind":"sheet","rev":7})");
  EXPECT_EQ(remoteStateReply(RemoteState{}),
            R"({"changed":0,"checked":0,"error":"","errorAt":0,"files":[],"floor":0,"kind":"off","rev":0})");
}

TEST(RemoteState, TheFileReadsBackAsItWasWritten) {
  const RemoteState s = sample();
  EXPECT_EQ(readRemoteStateFile(remoteStateFile(s)), s);
  EXPECT_EQ(readRemoteStateFile(remoteStateFile(RemoteState{})), RemoteState{});
}

TEST(RemoteState, ADamagedFileCostsOnlyWhatItSpoiled) {
  const RemoteState fresh;
  EXPECT_EQ(readRemoteStateFile(""), fresh);
  EXPECT_EQ(readRemoteStateFile("{\"rev\":3"), fresh);
  RemoteState partial = readRemoteStateFile(R"({"rev":3,"floor":-2,"kind":4,"etags":["a"],"modified":[],"hashes":["h"]})");
  EXPECT_EQ(partial.rev, 3);
  EXPECT_EQ(partial.floor, 0) << "a negative serial floor is no floor";
  EXPECT_EQ(partial.kind, "off");
  EXPECT_TRUE(partial.validators.empty()) << "validators that do not line up are dropped";
}

}  // namespace
}  // namespace tovira
