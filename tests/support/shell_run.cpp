#include "tests/support/shell_run.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

RunResult shell_run(const std::string& command, const std::string& err) {
    RunResult r{};
    FILE* p = popen((command + (err.empty() ? " 2>&1" : " 2>" + shell_quoted(err))).c_str(), "r");
    if (p == nullptr) return RunResult{-1, ""};
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) r.out.append(buffer.data(), n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void write_private(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    chmod(path.c_str(), 0600);
}
