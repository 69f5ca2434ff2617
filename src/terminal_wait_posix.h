// The pause's wait for one key on a terminal (POSIX systems).
#pragma once

// Waits for one key on the terminal that is standard input, with the keys
// neither echoed nor held back until Enter. `show` writes the pause message:
// it is called once the terminal is ready, and again each time the program
// is continued in the foreground after Ctrl+Z. Returns false, having waited
// for nothing, when standard input is not a terminal.
bool wait_for_key_on_terminal(void (*show)());
