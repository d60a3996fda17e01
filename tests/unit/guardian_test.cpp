#include "startup/guardian.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovira {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

const GuardianClock::time_point t0{seconds(5000)};

TEST(Guardian, OnlyTheGuardianArgumentAloneMakesTheGuardian) {
  struct Case {
    const char* line;
    bool guardian;
  } cases[] = {
      {R"("C:\Users\imam\AppData\Local\Tovira\Tovira.exe" --guardian)", true},
      {R"(C:\Tovira\Tovira.exe --guardian)", true},
      {R"("C:\Program Files\Tovira.exe"   --guardian  )", true},
      {"Tovira.exe\t--guardian", true},
      {R"("C:\Tovira\Tovira.exe")", false},
      {"Tovira.exe", false},
      {"", false},
      // The name of the program is no argument, even when it says so.
      {R"("C:\x\--guardian")", false},
      {R"(C:\x\--guardian)", false},
      {R"("C:\Tovira\Tovira.exe" --guardian extra)", false},
      {R"("C:\Tovira\Tovira.exe" "--guardian")", false},
      {R"("C:\Tovira\Tovira.exe" --GUARDIAN)", false},
      {R"("C:\Tovira\Tovira.exe" --guardians)", false},
      // An unclosed quote swallows the whole line as the program's name.
      {R"("C:\Tovira\Tovira.exe --guardian)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isGuardianCommandLine(c.line), c.guardian) << c.line;
}

// The product's values: 10 s doubling to 10 min, reset after an hour.
RestartPacer productPacer() { return RestartPacer(seconds(10), minutes(10), minutes(60)); }

TEST(Guardian, RestartsComeAtOnceThenAfterPausesThatDoubleUpToTenMinutes) {
  RestartPacer pacer = productPacer();
  const std::vector<milliseconds> want = {seconds(0),   seconds(10),  seconds(20),  seconds(40), seconds(80),
                                          seconds(160), seconds(320), seconds(600), seconds(600), seconds(600)};
  auto now = t0;
  for (size_t i = 0; i < want.size(); ++i) {
    const auto pause = pacer.nextPause(now);
    EXPECT_EQ(pause, want[i]) << "restart " << i;
    now += pause + seconds(5);  // each copy crashes soon after it starts
  }
}

TEST(Guardian, AnHourOfHealthSinceTheLastRestartEarnsAnImmediateRestart) {
  struct Case {
    milliseconds upFor;  // how long the copy ran after its restart
    milliseconds pause;  // before the restart after its end
  } cases[] = {
      {seconds(1), seconds(20)},
      {minutes(59), seconds(20)},
      {minutes(60) - milliseconds(1), seconds(20)},
      {minutes(60), seconds(0)},
      {minutes(600), seconds(0)},
  };
  for (const auto& c : cases) {
    RestartPacer pacer = productPacer();
    auto now = t0;
    ASSERT_EQ(pacer.nextPause(now), seconds(0));
    now += seconds(3);
    const auto second = pacer.nextPause(now);  // a quick second crash: 10 s
    ASSERT_EQ(second, seconds(10));
    now += second + c.upFor;  // counted from when the copy was started again
    EXPECT_EQ(pacer.nextPause(now), c.pause) << c.upFor.count();
  }
}

TEST(Guardian, AHugeCountOfRestartsStaysAtTheCeiling) {
  RestartPacer pacer(milliseconds(1), minutes(10), minutes(60));
  milliseconds last{};
  for (int i = 0; i < 200; ++i) last = pacer.nextPause(t0);
  EXPECT_EQ(last, minutes(10));
}

struct Look {
  GuardianSight sight;
  milliseconds at;  // since t0
  GuardianVerdict verdict;
};

void play(const std::vector<Look>& looks, milliseconds hangLimit = seconds(60)) {
  GuardianWatch watch(hangLimit, t0);
  for (size_t i = 0; i < looks.size(); ++i)
    EXPECT_EQ(watch.look(looks[i].sight, t0 + looks[i].at), looks[i].verdict) << "look " << i;
}

const GuardianSight running{true, false, true};
const GuardianSight starting{true, false, std::nullopt};
const GuardianSight hung{true, false, false};
const GuardianSight gone{false, false, std::nullopt};
const GuardianSight endedOnPurpose{false, true, std::nullopt};
const GuardianSight closing{true, true, false};

TEST(Guardian, AProcessGoneTwiceInARowIsRestartedOnceSeenOnceIsAHandOver) {
  play({{running, seconds(1), GuardianVerdict::Watch},
        {gone, seconds(2), GuardianVerdict::Watch},
        {starting, seconds(3), GuardianVerdict::Watch},  // the new copy took over
        {gone, seconds(4), GuardianVerdict::Watch},
        {gone, seconds(5), GuardianVerdict::Restart},
        {gone, seconds(6), GuardianVerdict::Watch},  // counted afresh after a restart
        {gone, seconds(7), GuardianVerdict::Restart}});
}

TEST(Guardian, AnEndingOnPurposeEndsTheGuardianAndIsNeverRestarted) {
  play({{running, seconds(1), GuardianVerdict::Watch},
        {closing, seconds(2), GuardianVerdict::Watch},
        {endedOnPurpose, seconds(3), GuardianVerdict::Leave}});
  play({{endedOnPurpose, seconds(1), GuardianVerdict::Leave}});
}

TEST(Guardian, AWindowSilentForMoreThanTheLimitIsEndedAndRestarted) {
  play({{running, seconds(10), GuardianVerdict::Watch},
        {hung, seconds(20), GuardianVerdict::Watch},
        {hung, seconds(70), GuardianVerdict::Watch},  // exactly 60 s since it last answered
        {hung, seconds(70) + milliseconds(1), GuardianVerdict::EndAndRestart},
        {hung, seconds(80), GuardianVerdict::Watch},  // counted afresh
        {hung, seconds(131), GuardianVerdict::EndAndRestart}});
  // A window that answers in between starts the count again.
  play({{hung, seconds(50), GuardianVerdict::Watch},
        {running, seconds(55), GuardianVerdict::Watch},
        {hung, seconds(100), GuardianVerdict::Watch},
        {hung, seconds(116), GuardianVerdict::EndAndRestart}});
}

TEST(Guardian, NoWindowYetOrAWindowClosingOnPurposeIsNoHang) {
  play({{starting, seconds(30), GuardianVerdict::Watch},
        {starting, seconds(200), GuardianVerdict::Watch},
        {closing, seconds(400), GuardianVerdict::Watch},
        {hung, seconds(460), GuardianVerdict::Watch},
        {hung, seconds(461), GuardianVerdict::EndAndRestart}});
}

TEST(Guardian, AfterARestartTheHangCountBeginsAtTheRestart) {
  GuardianWatch watch(seconds(60), t0);
  EXPECT_EQ(watch.look(hung, t0 + seconds(61)), GuardianVerdict::EndAndRestart);
  watch.restarted(t0 + seconds(100));
  EXPECT_EQ(watch.look(hung, t0 + seconds(150)), GuardianVerdict::Watch);
  EXPECT_EQ(watch.look(hung, t0 + seconds(161)), GuardianVerdict::EndAndRestart);
}

}  // namespace
}  // namespace tovira
