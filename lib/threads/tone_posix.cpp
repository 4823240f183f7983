// Linux side of tones: a sine wave on ALSA's default playback device.
// Only ALSA and generic UNIX code lives here.
#include "threads/threads.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <mutex>

namespace pixlib::detail {

namespace {

constexpr unsigned kRate = 48000;

// ALSA reports a missing device on standard error by itself; here a missing
// device just means a silent wait.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

// Returns false when no sound device could be used, before anything played.
bool playOnSoundDevice(int frequency, int milliseconds) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(quietAlsa); });

  snd_pcm_t *pcm = nullptr;
  // Opened without blocking so that a device held by another program fails
  // at once instead of holding us up; writes then block as usual.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return false;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, 50000) < 0) {
    snd_pcm_close(pcm);
    return false;
  }

  const long total = static_cast<long>(kRate) * milliseconds / 1000;
  const double step = 2 * M_PI * frequency / kRate;
  short block[1024];
  for (long done = 0; done < total;) {
    long n = std::min<long>(total - done, 1024);
    for (long k = 0; k < n; ++k)
      block[k] = static_cast<short>(8000 * std::sin(step * static_cast<double>(done + k)));
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, block, static_cast<snd_pcm_uframes_t>(n));
    if (written < 0)
      written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
    if (written < 0)
      break; // the device went away mid-tone; what played has played
    done += written;
  }
  snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  return true;
}

} // namespace

void playTone(int frequency, int milliseconds) {
  if (milliseconds <= 0)
    return;
  if (!playOnSoundDevice(frequency, milliseconds))
    sleep(milliseconds);
}

} // namespace pixlib::detail
