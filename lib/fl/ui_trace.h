// Debug traces from the user interface thread. They are written by a thread
// of their own: a standard output that nobody reads (a full pipe) stalls
// that thread, never the window.
#pragma once

#include <string>

namespace pixlib::detail {

/// Hands `text` to the trace thread, which writes it with dbg, and returns
/// at once. Texts keep their order. While the output is stalled, up to
/// kTraceBacklog texts wait; later ones are dropped.
void traceFromUi(std::string text);

inline constexpr std::size_t kTraceBacklog = 4096;

} // namespace pixlib::detail
