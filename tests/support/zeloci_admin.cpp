#include "tests/support/zeloci_admin.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

extern char** environ;

int run_program(const std::vector<std::string>& argv, const std::string& input, std::string* output) {
    int in_pipe[2];
    int out_pipe[2] = {-1, -1};
    // Close-on-exec leaves the child only the ends duplicated onto its standard streams. Otherwise
    // it would also hold the write end of its own input pipe and never see end of file.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    if (output != nullptr && pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    if (output != nullptr) posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program. Standard error,
    // and standard output when no output is asked for, stay those of the test.
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    // While the parent kept this write end open, the read loop below would never reach end of
    // file.
    if (output != nullptr) close(out_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        if (output != nullptr) close(out_pipe[0]);
        return -1;
    }
    ssize_t written = write(in_pipe[1], input.data(), input.size());
    (void)written;
    // Ends the child's input; a program that reads to end of file would otherwise keep the wait
    // below from finishing.
    close(in_pipe[1]);
    if (output != nullptr) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(n));
        close(out_pipe[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string zeloci_admin_path() { return std::string(ZEL_TEST_BIN_DIR) + "/zeloci-admin"; }

int zeloci_init(const std::string& dir) { return run_program({zeloci_admin_path(), "init", dir}, ""); }

int zeloci_user(const std::string& dir, const std::string& name, const std::string& password) {
    // The password goes in as a line on standard input, so it does not appear in the argument
    // vector.
    return run_program({zeloci_admin_path(), "user", dir, name}, password + "\n");
}

int zeloci_external_user(const std::string& dir, const std::string& name, const std::string& os_user) {
    return run_program({zeloci_admin_path(), "user", dir, name, "--external", os_user}, "");
}

int zeloci_set(const std::string& dir, const std::string& key, const std::string& value) {
    return run_program({zeloci_admin_path(), "set", dir, key, value}, "");
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool make_scott_database(const std::string& dir, const std::string& password) {
    if (zeloci_init(dir + "/db") != 0 || zeloci_user(dir + "/db", "scott", password) != 0) return false;
    write_text_file(dir + "/aliases", "ORCL default = " + dir + "/db\n");
    const std::string lib = dir + "/lib";
    write_text_file(lib, "");
    if (chmod(lib.c_str(), 0600) != 0) return false;
    write_text_file(lib, "USER=scott PASSWORD=" + password + " PATH=orcl\n");
    return true;
}

std::vector<std::string> journal_statement_texts(const std::string& path) {
    std::vector<std::string> texts;
    std::ifstream lines(path);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        if (second != std::string::npos) texts.push_back(line.substr(second + 1));
    }
    return texts;
}

void clear_zeloci_knobs() {
    for (const char* knob :
         {"ZELOCI_ALIASES", "ZELOCI_JOURNAL", "ZELOCI_FAIL_AT", "ZELOCI_ROUNDTRIP_US", "ZELOCI_SERVER_RELEASE",
          "ZELOCI_CLIENT_VERSION", "ZELOCI_ROW_COUNT_BASE", "ZELOCI_FAIL_CALL"})
        unsetenv(knob);
}
