// Runs the sort3 program as a child process with pipes on its standard streams.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class Stdout {
  pipe,         // read by the test
  closed,       // no file descriptor 1 at all
  full,         // /dev/full: every write fails with ENOSPC
  broken_pipe,  // a pipe whose reader has already gone
  size_limit,   // a file, with the file-size limit at 0 (ulimit -f 0)
};

struct Launch {
  std::string input;                   // written to standard input, which then ends
  std::vector<std::string> args;       // command-line arguments after the program name
  std::vector<std::string> extra_env;  // NAME=value entries added to the environment
  std::string working_dir;             // the program's current folder; empty: the test's
  Stdout out = Stdout::pipe;
};

struct Outcome {
  std::string out;
  std::string err;
  bool exited = false;  // ended by returning or exiting, not by a signal or the time limit
  int status = -1;      // the exit status when exited
};

// The path of the program under test.
std::string program_path();

// Whether run_program can give the program this kind of standard output here.
bool can_provide(Stdout out);

Outcome run_program(const Launch& launch);

// Text with line-feed line ends as this platform's program writes it.
std::string as_written(const std::string& lines);

// What the pause writes after the result line, where the program itself writes
// it; nothing where the command interpreter does.
std::optional<std::string> pause_output();
