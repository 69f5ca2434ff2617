// The platform layer of the dialogue: how the program's GBK texts reach the
// user's console, and how the run waits for the user at its end. One
// implementation per platform; the build picks it.
#pragma once

// Prepares standard output before the first text: on a console that does not
// read GBK, the texts are converted for it; everywhere else the GBK bytes go out
// unchanged. Output that cannot be written is ignored and never ends the run.
void console_open();

// Hands everything written so far to the console, pipe or file.
void console_flush();

// Flushes the output, then shows the pause message and waits for one key, as
// the Windows command interpreter's "pause" command does.
void console_pause();
