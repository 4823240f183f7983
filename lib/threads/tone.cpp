/*
 * Plays tones through a replaceable player held in an atomic, so setTonePlayer can swap it,
 * returning the previous one, while tones play.
 */
#include "threads/threads.h"

#include <atomic>

namespace pixlib {

namespace {

std::atomic<detail::TonePlayer> tonePlayer{&detail::playTone};

} // namespace

detail::TonePlayer detail::setTonePlayer(TonePlayer player) { return tonePlayer.exchange(player); }

void beep() {
  // The tone plays on a detached thread, so beep returns before the sound ends.
  threadDetach([] { tonePlayer.load()(2000, 100); });
}

void soundbeep(int frequency, int duration) {
  // Two tones in turn on the caller's thread: for example, 1000 and 200 give 500 Hz for 160 ms,
  // then 2000 Hz for 300 ms.
  tonePlayer.load()(static_cast<int>(frequency * 0.5), static_cast<int>(duration * 0.8));
  tonePlayer.load()(static_cast<int>(frequency * 2.0), static_cast<int>(duration * 1.5));
}

} // namespace pixlib
