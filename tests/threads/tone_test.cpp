#include "child_roles.h"

#include "threads/threads.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <thread>
#include <mutex>

using namespace pixlib;
using namespace std::chrono_literals;

namespace {

struct Tone {
  int frequency, milliseconds;
  std::thread::id thread;
  bool operator==(const Tone &o) const { return frequency == o.frequency && milliseconds == o.milliseconds; }
};

std::mutex played_mutex;
std::vector<Tone> played;
std::shared_future<void> toneGate; // when valid, a tone lasts until it is ready

void recordTone(int frequency, int milliseconds) {
  std::shared_future<void> gate;
  {
    std::lock_guard<std::mutex> lock(played_mutex);
    played.push_back({frequency, milliseconds, std::this_thread::get_id()});
    gate = toneGate;
  }
  if (gate.valid())
    gate.wait();
}

// Puts the recorder in place of the sound device for one test.
class Tones : public testing::Test {
protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(played_mutex);
    played.clear();
    previous_ = detail::setTonePlayer(recordTone);
  }
  void TearDown() override { detail::setTonePlayer(previous_); }
  std::vector<Tone> tones() {
    std::lock_guard<std::mutex> lock(played_mutex);
    return played;
  }

private:
  detail::TonePlayer previous_ = nullptr;
};

TEST_F(Tones, SoundbeepPlaysHalfThenDoubleOnTheCallingThread) {
  const struct {
    int frequency, duration;
    std::vector<Tone> expected;
  } cases[] = {
      {1000, 100, {{500, 80, {}}, {2000, 150, {}}}},
      {1001, 99, {{500, 79, {}}, {2002, 148, {}}}},
      {3, 1, {{1, 0, {}}, {6, 1, {}}}},
      {0, 0, {{0, 0, {}}, {0, 0, {}}}},
  };
  for (const auto &c : cases) {
    {
      std::lock_guard<std::mutex> lock(played_mutex);
      played.clear();
    }
    soundbeep(c.frequency, c.duration);
    EXPECT_EQ(tones(), c.expected) << c.frequency << " Hz, " << c.duration << " ms";
    for (const Tone &t : tones())
      EXPECT_EQ(t.thread, std::this_thread::get_id());
  }
}

TEST_F(Tones, BeepReturnsWhileItsToneStillPlays) {
  std::promise<void> hold;
  {
    std::lock_guard<std::mutex> lock(played_mutex);
    toneGate = hold.get_future().share();
  }
  beep(); // would never return if it waited for the held tone
  for (int tries = 0; tries < 200 && tones().empty(); ++tries)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(tones().size(), 1u);
  EXPECT_EQ(tones()[0], (Tone{2000, 100, {}}));
  EXPECT_NE(tones()[0].thread, std::this_thread::get_id());
  hold.set_value();
  std::lock_guard<std::mutex> lock(played_mutex);
  toneGate = {};
}

// The sound device is chosen by an ALSA configuration in a fresh HOME, for a
// copy of this program that plays one tone.
class PlayTone : public testing::Test {
protected:
  std::string playWith(const std::string &asoundrc, int frequency, int milliseconds) {
    testing_support::writeFile(home_ / ".asoundrc", asoundrc);
    return exec(("HOME=" + quoteArgument(home_.path().string()) + " " +
                 child::command("tone", std::to_string(frequency) + " " + std::to_string(milliseconds)) +
                 " 2>&1; echo \" code=$?\"")
                    .c_str());
  }
  testing_support::TempDir home_;
};

TEST_F(PlayTone, WritesASineOfTheTonesLengthToTheDevice) {
  const std::string raw = (home_ / "tone.raw").string();
  const struct {
    int frequency, milliseconds;
  } cases[] = {{1000, 100}, {440, 250}, {2002, 148}};
  for (const auto &c : cases) {
    std::filesystem::remove(raw);
    // A device that writes the samples (48 kHz, 16-bit, mono) to a file.
    EXPECT_EQ(playWith("pcm.!default { type file; slave.pcm null; file \"" + raw + "\"; format raw }",
                       c.frequency, c.milliseconds),
              " code=0\n");
    const std::string bytes = testing_support::readFile(raw);
    ASSERT_EQ(bytes.size(), 2u * 48 * static_cast<unsigned>(c.milliseconds)) << c.frequency;
    // A sine crosses zero twice per period.
    int crossings = 0;
    const auto *samples = reinterpret_cast<const int16_t *>(bytes.data());
    for (std::size_t i = 1; i < bytes.size() / 2; ++i)
      crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    EXPECT_NEAR(crossings, 2.0 * c.frequency * c.milliseconds / 1000, 2) << c.frequency;
  }
}

TEST_F(PlayTone, WithoutADeviceWaitsTheTonesLength) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(playWith("pcm.!default \"hw:99\"", 440, 300), " code=0\n"); // and ALSA kept quiet
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  detail::playTone(440, -5); // nothing to play, nothing to wait for
}

} // namespace
