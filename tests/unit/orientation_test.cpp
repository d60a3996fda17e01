#include "window/orientation.h"

#include <gtest/gtest.h>

#include <vector>

#include "sys/log.h"
#include "test_support.h"

namespace tovira {
namespace {

// A display that starts in a given mode, records every change asked of it
// and answers with a chosen result.
struct FakeDisplay {
  std::optional<DisplayMode> mode;
  int32_t result = 0;
  std::vector<DisplayMode> applied;
  DisplayApi api() {
    return {[this] { return mode; },
            [this](const DisplayMode& m) {
              applied.push_back(m);
              if (result == 0) mode = m;
              return result;
            }};
  }
};

TEST(Orientation, SidesTradePlacesOnlyBetweenPortraitAndLandscape) {
  struct Case {
    uint32_t from, to, width, height;
  } cases[] = {
      {0, 1, 1080, 1920}, {0, 3, 1080, 1920}, {2, 1, 1080, 1920}, {2, 3, 1080, 1920},
      {0, 2, 1920, 1080}, {1, 3, 1920, 1080}, {3, 1, 1920, 1080},
  };
  for (const auto& c : cases) {
    const DisplayMode to = rotatedMode({c.from, 1920, 1080, 0x5C0000}, c.to);
    EXPECT_EQ(to, (DisplayMode{c.to, c.width, c.height, kRotationFields})) << c.from << " -> " << c.to;
  }
}

TEST(Orientation, SetAppliesOnceAndLogsTheOutcome) {
  test::TempDir dir;
  setLogFolder(dir.str());
  FakeDisplay d{DisplayMode{0, 1920, 1080, 0}};
  EXPECT_EQ(setOrientation(1, d.api()), "ok");
  ASSERT_EQ(d.applied.size(), 1u);
  EXPECT_EQ(d.applied[0], (DisplayMode{1, 1080, 1920, 0x180080}));

  EXPECT_EQ(setOrientation(1, d.api()), "ok") << "already there";
  EXPECT_EQ(d.applied.size(), 1u) << "no call when nothing changes";

  d.result = -2;  // DISP_CHANGE_BADMODE
  EXPECT_EQ(setOrientation(3, d.api()), "err");
  d.result = 1;  // DISP_CHANGE_RESTART is a failure too
  EXPECT_EQ(setOrientation(2, d.api()), "err");

  const std::string log = test::readFile(dir / "tovira.log");
  EXPECT_NE(log.find(" rotated to 1\r\n"), std::string::npos);
  EXPECT_NE(log.find(" rotate 3 failed: -2\r\n"), std::string::npos);
  EXPECT_NE(log.find(" rotate 2 failed: 1\r\n"), std::string::npos);
  setLogFolder("");
}

TEST(Orientation, UnreadableDisplayGivesMinusOneAndErrWithoutAChange) {
  FakeDisplay d{std::nullopt};
  EXPECT_EQ(getOrientation(d.api()), -1);
  EXPECT_EQ(setOrientation(1, d.api()), "err");
  EXPECT_TRUE(d.applied.empty());
}

TEST(Orientation, RestoreTurnsOnlyToADifferentStoredRotation) {
  struct Case {
    const char* name;
    std::optional<uint32_t> stored;
    std::optional<DisplayMode> current;
    std::vector<uint32_t> applied;
  } cases[] = {
      {"nothing stored", std::nullopt, DisplayMode{0, 1920, 1080, 0}, {}},
      {"equal", 3u, DisplayMode{3, 1080, 1920, 0}, {}},
      {"display unreadable", 1u, std::nullopt, {}},
      {"different", 1u, DisplayMode{0, 1920, 1080, 0}, {1}},
      {"the last of the four", 3u, DisplayMode{0, 1920, 1080, 0}, {3}},
      {"one beyond the four", 4u, DisplayMode{0, 1920, 1080, 0}, {}},
      {"all bits set", 0xFFFFFFFFu, DisplayMode{0, 1920, 1080, 0}, {}},
  };
  test::TempDir dir;
  setLogFolder(dir.str());
  for (const Case& c : cases) {
    FakeDisplay d{c.current};
    restoreRotation(c.stored, d.api());
    std::vector<uint32_t> got;
    for (const auto& m : d.applied) got.push_back(m.orientation);
    EXPECT_EQ(got, c.applied) << c.name;
  }
  const std::string log = test::readFile(dir / "tovira.log");
  EXPECT_NE(log.find(" stored rotation 4 out of range, ignored\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" stored rotation 4294967295 out of range, ignored\r\n"), std::string::npos) << log;
  setLogFolder("");
}

}  // namespace
}  // namespace tovira
