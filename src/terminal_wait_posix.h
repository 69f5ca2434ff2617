// The pause's wait for one key on a terminal, and the program's other waits
// (POSIX systems).
#pragma once

#include <signal.h>

// Waits for one key on the terminal that is standard input, with the keys
// neither echoed nor held back until Enter. `show` writes the pause message:
// it is called once the terminal is ready, and again each time the program
// is continued in the foreground after Ctrl+Z. Returns false, having waited
// for nothing, when standard input is not a terminal.
bool wait_for_key_on_terminal(void (*show)());

// Waits until standard input can be read (or has ended), or for at most
// `timeout_ms` milliseconds (-1: for as long as it takes), with the signal
// mask `mask` in force meanwhile where one is given. Answers as pselect does:
// above 0 when input is ready, 0 when the time ran out, below 0 when a signal
// came. Terminals, pipes and files alike: the one way the program waits for
// input on every system (poll does not work on terminals everywhere).
int wait_for_input(int timeout_ms, const sigset_t* mask = nullptr);

// Waits until fd, a non-blocking output, has room for a write (or has failed).
void wait_for_room(int fd);
