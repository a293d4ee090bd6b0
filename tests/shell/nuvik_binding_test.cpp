// The rating feature is decided at every login from what its update left
// and what the server said, not once when the frame was made.
#include "shell/nuvik_binding.h"

#include <gtest/gtest.h>

#include "units/panels/panel_settings.h"
#include "shell_fixture.h"

namespace {

void ShowNothing(int) {}

class RatingFeature : public ShellFolderTest {
protected:
  void TearDown() override {
    g_Nuvik = nuvik_module();
    g_RatingDataOnServer = -1;
    g_HqRatingFeature = 0;
    ShellFolderTest::TearDown();
  }
};

TEST_F(RatingFeature, FollowsTheDataOfThisLoginAndWhatTheServerSaid) {
  g_Nuvik.I_ShowJGDialog = &ShowNothing;
  // A first run: nothing there at the frame's creation.
  EXPECT_EQ(UpdateRatingFeature(), 0);
  // Its login's update brought the package: on from the end of that login.
  WritePrivate("hq_cache/jggrade.dat", "ratings");
  g_RatingDataOnServer = 1;
  EXPECT_EQ(UpdateRatingFeature(), 1);
  EXPECT_EQ(g_HqRatingFeature, 1);
  const struct {
    bool library;
    int onServer;
    int feature;
  } cases[] = {
      {true, 1, 1},    // offered and there
      {true, -1, 1},   // not asked in this login: the data of the last one
      {true, 0, 0},    // the server has no package any more: the old files are not offered
      {false, 1, 0},   // no pop-up library
  };
  for (const auto& c : cases) {
    g_Nuvik.I_ShowJGDialog = c.library ? &ShowNothing : nullptr;
    g_RatingDataOnServer = c.onServer;
    g_HqRatingFeature = 1 - c.feature;
    EXPECT_EQ(UpdateRatingFeature(), c.feature) << c.library << c.onServer;
    EXPECT_EQ(g_HqRatingFeature, c.feature) << c.library << c.onServer;
  }
}

}  // namespace
