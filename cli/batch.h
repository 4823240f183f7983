// One video beside each MP3, a few at a time.
#pragma once

#include "run.h"

/// Converts every MP3 of the run, `run.options.jobs` at a time, reporting
/// each as it ends. Inputs not begun when a signal arrives are reported
/// stopped.
void convertEach(Run &run);
