// The command line's console: standard streams, the terminal, and requests to stop.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

enum class StandardStream { Output, Error };

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(StandardStream stream);
// Columns of the terminal on standard error; 80 when it cannot be told.
std::size_t TerminalWidth();
// Calls `on_stop` on Ctrl-C and on a request to terminate. It runs in a signal handler, so it
// may do no more than set an atomic flag.
void InstallStopHandler(void (*on_stop)());
// A write to a pipe whose reader has gone fails with an error instead of ending the process.
void IgnoreBrokenPipe();
// Writes every byte of `text` to the stream; the system's reason on failure.
Expected<bool> WriteToStream(StandardStream stream, std::string_view text);

}  // namespace platform
