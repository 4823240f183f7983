#include "win/taskbar.h"

#include "taskbar_shell.h"

#include <algorithm>
#include <limits>

namespace pixlib {
namespace {

std::uint32_t countingStep(unsigned long long total) {
  if (total <= 49)
    return 1;
  // Totals past 2^32 / 0.02 would not fit the 32-bit step (and could wrap to
  // a step of 0, a division by zero later); they get the largest step.
  constexpr double kLargest = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(static_cast<double>(total) * 0.02, kLargest));
}

} // namespace

Win7TaskbarProgress::Win7TaskbarProgress(NativeWindow hwnd)
    : window_(hwnd ? hwnd : detail::consoleWindow()) {
  acquire();
}

Win7TaskbarProgress::Win7TaskbarProgress(unsigned long long total, NativeWindow hwnd)
    : window_(hwnd ? hwnd : detail::consoleWindow()), total_(total), step_(countingStep(total)) {
  acquire();
}

Win7TaskbarProgress::~Win7TaskbarProgress() = default;

void Win7TaskbarProgress::acquire() {
  shell_ = detail::TaskbarShell::connect();
  failed_ = !shell_;
}

bool Win7TaskbarProgress::Init() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shell_)
    return true;
  if (failed_)
    return false;
  acquire();
  return !failed_;
}

void Win7TaskbarProgress::SetProgressValue(unsigned long long completed, unsigned long long total) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shell_)
    shell_->setValue(window_, completed, total);
}

void Win7TaskbarProgress::SetProgressValue(unsigned long long value) {
  if (step_ == 0)
    return; // single-state object: there is no total to count towards
  if (value == total_)
    SetProgressState(TBPF_INDETERMINATE);
  else if (value % step_ == 0)
    SetProgressValue(value, total_);
}

void Win7TaskbarProgress::SetProgressState(int flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shell_)
    shell_->setState(window_, flags);
}

void Win7TaskbarProgress::SetProgressStateINDETERMINATE() { SetProgressState(TBPF_INDETERMINATE); }

void Win7TaskbarProgress::SetProgressStateNORMAL() { SetProgressState(TBPF_NOPROGRESS); }

} // namespace pixlib
