// The pause's wait for one key on a terminal, the program's other waits, and
// what the program puts back before a signal ends it (POSIX systems).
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
// mask `mask` in force meanwhile where one is given. Answers above 0 when
// input is ready, 0 when the time ran out, below 0 when a signal came (or
// the wait could not be made).
int wait_for_input(int timeout_ms, const sigset_t* mask = nullptr);

// Waits until fd, a non-blocking output, has room for a write (or has
// failed); false where no wait can be made for it.
bool wait_for_room(int fd);

// Until release_endings: each signal whose action would end the program,
// and that it was not started to ignore, first calls `to_put_back` (which
// must be safe in a signal handler), then ends the program as it would have.
void catch_endings(void (*to_put_back)());
void release_endings();
