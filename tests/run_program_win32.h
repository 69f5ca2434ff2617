// The pieces of the Windows test runner that tests starting a program on
// pipes of their own use too.
#pragma once

#include <string>
#include <vector>

// One argument quoted as the C runtime splits a command line.
std::wstring quoted(const std::wstring& arg);

// The current environment without the variables named in `removed`, with the
// NAME=value entries of `extra` in place of their own, as CreateProcessW takes
// it (CREATE_UNICODE_ENVIRONMENT).
std::wstring environment_block(const std::vector<std::string>& extra,
                               const std::vector<std::string>& removed = {});
