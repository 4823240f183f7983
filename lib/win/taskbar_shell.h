// The desktop side of Win7TaskbarProgress, one implementation per platform.
#pragma once

#include "win/taskbar.h"

#include <memory>

namespace pixlib::detail {

class TaskbarShell {
public:
  /// The desktop's taskbar services, or null when none can be reached.
  static std::unique_ptr<TaskbarShell> connect();
  virtual ~TaskbarShell() = default;
  virtual void setState(NativeWindow window, int flags) = 0;
  virtual void setValue(NativeWindow window, unsigned long long completed, unsigned long long total) = 0;
};

/// The window of the terminal the process runs in, or 0.
NativeWindow consoleWindow();

} // namespace pixlib::detail
