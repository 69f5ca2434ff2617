// The pieces of the Windows test runner that tests starting a program on
// pipes of their own use too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The current environment without the variables named in `removed`, with the
// NAME=value entries of `extra` in place of their own, as CreateProcessW takes
// it (CREATE_UNICODE_ENVIRONMENT).
std::wstring environment_block(const std::vector<std::string>& extra,
                               const std::vector<std::string>& removed = {});

// Starts the program under test with these standard handles (which it
// inherits), its arguments quoted as the C runtime splits them, the
// environment block, and the current folder (empty: the test's own).
bool start_program(HANDLE in, HANDLE out, HANDLE err, const std::vector<std::string>& args,
                   std::wstring env, const std::string& working_dir, PROCESS_INFORMATION& child);

// Everything `from` gives until it ends.
std::string read_all(HANDLE from);
