// Wave sounds: nothing to play for an empty path or a missing file, silence
// without a backend (no audio output), the resolved path handed to the backend.
#include "platform/core/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>

namespace {

std::string g_played;
bool FakeBackend(const char* path) {
  g_played = path;
  return true;
}

TEST(Sound, PlaysOnlyExistingFilesThroughTheBackend) {
  const std::string file = (std::filesystem::temp_directory_path() / ("kivw-ding-" + std::to_string(getpid()) + ".wav")).string();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fputs("RIFF", f);
    std::fclose(f);
  }
  SetWaveBackend(nullptr);
  const int before = WaveRequestCount();
  EXPECT_FALSE(PlaySoundA("", nullptr, SND_ASYNC));
  EXPECT_FALSE(PlaySoundA(nullptr, nullptr, SND_ASYNC));
  EXPECT_FALSE(PlaySoundA(file.c_str(), nullptr, SND_ASYNC));   // no audio output: silent
  SetWaveBackend(&FakeBackend);
  EXPECT_FALSE(PlaySoundA((file + ".missing").c_str(), nullptr, SND_ASYNC));
  EXPECT_TRUE(g_played.empty());
  EXPECT_TRUE(PlaySoundA(file.c_str(), nullptr, SND_ASYNC));
  EXPECT_EQ(g_played, file);
  EXPECT_EQ(WaveRequestCount(), before + 5);
  SetWaveBackend(nullptr);
  std::filesystem::remove(file);
}

}  // namespace
