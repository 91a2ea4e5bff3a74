#pragma once
// Ending the process at once, from any thread.

namespace framework {

// Ends the process with code now: nothing queued on the main loop runs, no window closes and no
// exit handler runs; only standard output is flushed.
[[noreturn]] void exit_at_once(int code);

}  // namespace framework
