// Running commands as a user types them, for the suites that drive zelrun
// and the other programs end to end.
#pragma once

#include <string>

struct RunResult {
    int exit_code;
    std::string out;
};

// The text in single quotes, for a shell command line.
std::string shell_quoted(const std::string& text);
// Runs a command through the shell. Standard error goes to the file `err`
// when given, else joins standard output.
RunResult shell_run(const std::string& command, const std::string& err = "");
// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Writes a file that only its owner may read.
void write_private(const std::string& path, const std::string& text);
