// Whether standard error is a terminal that can redraw lines, and its width.
#pragma once

/// True when standard error is a terminal that takes cursor movements
/// (TERM set and not "dumb"); `columns` then holds its width, else 80.
bool stderrIsLiveTerminal(int &columns);
