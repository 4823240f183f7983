// The converter's start-up, kept apart from main() so the GUI tests can run it.
#pragma once

/// Builds and shows the main window, then runs the event loop until it is
/// closed; returns the loop's result.
int runPixamp(int argc, char **argv);
