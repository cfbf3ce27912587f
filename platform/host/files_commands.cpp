// File references, files on disk, pipes to a child's standard input,
// operating-system commands and the host's numbered settings.
//
// A command line is split into arguments by the usual rules of the target
// platform's C runtime (blanks separate; double quotes group; inside them
// "" is one quote; 2n backslashes before a quote give n backslashes, 2n+1
// give n and a literal quote) and started directly with that argument
// vector, never through a shell. Files the host creates are owner-only and
// never written through a symbolic link.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "platform/host/host_state.h"

extern char** environ;

namespace {

constexpr int32_t kDefaultRecordLength = 32767;
constexpr uint32_t kOpenForInput = 1;
constexpr uint32_t kOpenForOutput = 2;
constexpr int kExitWarnings = 2;
constexpr char kReferencePrefix[] = "#LN";

struct FileRef {
    std::string device;  // "DISK" or "PIPE"
    std::string name;    // path, or the command line of a pipe
};

// One open file; modules see only its HostFile.
struct OpenFile : HostFile {
    int fd = -1;
    pid_t child = -1;        // the command behind a pipe
    int32_t record_length = 0;
    bool input = false;
    std::string pending;     // read-ahead of an input file
    bool at_end = false;
};

std::string trimmed(const char* text, size_t length) {
    std::string s(text, length);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string reference_key(const char* reference8) { return host_ascii_upper(trimmed(reference8, 8)); }

Status write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kStatusFileWriteFailed;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

Status file_write(HostFile* file, const void* bytes, int32_t length) {
    auto* f = static_cast<OpenFile*>(file);
    if (f == nullptr || f->input || length < 0 || (bytes == nullptr && length > 0)) return kStatusInvalidHandle;
    // A disk file takes one record a call; the caller writes the rest again.
    if (f->child < 0 && f->record_length > 0 && length > f->record_length) {
        Status s = write_all(f->fd, static_cast<const char*>(bytes), static_cast<size_t>(f->record_length));
        return s != 0 ? s : kStatusFileContinue;
    }
    return write_all(f->fd, static_cast<const char*>(bytes), static_cast<size_t>(length));
}

// One line (without its line end) of at most the capacity; the last bytes
// of a file without a final line end are a record too. kResultEndOfData
// with an empty record at the end.
Status file_read(HostFile* file, void* buffer, int32_t capacity, int32_t* length) {
    auto* f = static_cast<OpenFile*>(file);
    if (f == nullptr || !f->input || buffer == nullptr || length == nullptr || capacity < 0) return kStatusInvalidHandle;
    *length = 0;
    for (;;) {
        size_t line_end = f->pending.find('\n');
        if (line_end != std::string::npos || f->at_end || f->pending.size() >= static_cast<size_t>(capacity)) {
            size_t take = line_end != std::string::npos ? line_end : f->pending.size();
            if (take > static_cast<size_t>(capacity)) take = static_cast<size_t>(capacity);
            if (take == 0 && line_end == std::string::npos && f->at_end) return kResultEndOfData;
            if (take > 0 && f->pending[take - 1] == '\r') {
                std::memcpy(buffer, f->pending.data(), take - 1);
                *length = static_cast<int32_t>(take - 1);
            } else {
                std::memcpy(buffer, f->pending.data(), take);
                *length = static_cast<int32_t>(take);
            }
            const bool ended_line = line_end != std::string::npos && take == line_end;
            f->pending.erase(0, take + (ended_line ? 1 : 0));
            return 0;
        }
        char chunk[4096];
        ssize_t n = ::read(f->fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kStatusFileReadFailed;
        if (n == 0) {
            f->at_end = true;
            continue;
        }
        f->pending.append(chunk, static_cast<size_t>(n));
    }
}

// The exit code of a child, waited for; -1 when it did not exit normally.
int wait_child(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Status file_close(HostFile* file) {
    auto* f = static_cast<OpenFile*>(file);
    if (f == nullptr) return kStatusInvalidHandle;
    Status s = 0;
    if (f->fd >= 0 && ::close(f->fd) != 0 && f->child < 0 && !f->input) s = kStatusFileWriteFailed;
    if (f->child >= 0) {
        // The pipe's reader ends once it has read everything; how it ended
        // is the close's answer.
        const int code = wait_child(f->child);
        if (code == kExitWarnings) {
            s = kStatusPipeCommandWarnings;
        } else if (code != 0) {
            s = kStatusPipeCommandFailed;
        }
    }
    delete f;
    return s;
}

constexpr HostFileOps kFileOps = {&file_write, &file_read, &file_close};

}  // namespace

// The file references of a host and its numbered settings.
struct HostFiles {
    std::mutex mutex;
    std::map<std::string, FileRef> references;
    int64_t next_reference = 0;
    std::map<uint32_t, int32_t> settings;
};

namespace {

HostFiles* files_of(Host* host) { return host != nullptr ? host->files : nullptr; }

bool find_reference(Host* host, const char* reference8, FileRef* out) {
    HostFiles* files = files_of(host);
    if (files == nullptr || reference8 == nullptr) return false;
    std::lock_guard<std::mutex> guard(files->mutex);
    auto found = files->references.find(reference_key(reference8));
    if (found == files->references.end()) return false;
    *out = found->second;
    return true;
}

// A reference of eight blanks receives a name of the host's.
Status svc_fileref_assign(char* reference8, void*, const char* device8, const char* name, int32_t name_length,
                          int32_t) {
    HostFiles* files = files_of(host_live());
    if (files == nullptr || reference8 == nullptr || device8 == nullptr || name == nullptr || name_length < 0)
        return kStatusUnknownRequest;
    FileRef ref;
    ref.device = host_ascii_upper(trimmed(device8, 8));
    if (ref.device != "DISK" && ref.device != "PIPE") return kStatusUnknownRequest;
    ref.name.assign(name, static_cast<size_t>(name_length));
    if (ref.name.empty() || ref.name.find('\0') != std::string::npos) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> guard(files->mutex);
    std::string key = reference_key(reference8);
    if (key.empty()) {
        std::string number = std::to_string(++files->next_reference);
        key = kReferencePrefix + std::string(number.size() < 5 ? 5 - number.size() : 0, '0') + number;
        std::memset(reference8, ' ', 8);
        std::memcpy(reference8, key.data(), key.size() < 8 ? key.size() : 8);
        key = reference_key(reference8);
    }
    files->references[key] = ref;
    return 0;
}

}  // namespace

std::vector<std::string> host_split_command(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(line[i]);
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

namespace {

// Starts the command with its standard input from `input_fd` (or
// /dev/null); kStatusUnknownRequest when it cannot be started.
Status spawn_command(const std::string& line, int input_fd, int close_fd, pid_t* child) {
    std::vector<std::string> args = host_split_command(line);
    if (args.empty() || args[0].empty()) return kStatusUnknownRequest;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input_fd);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    const int r = posix_spawnp(child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? 0 : kStatusUnknownRequest;
}

// A pipe's command line may hold a password: once the command runs, the
// reference keeps no copy of it.
void forget_command(Host* host, const char* reference8) {
    HostFiles* files = files_of(host);
    std::lock_guard<std::mutex> guard(files->mutex);
    auto found = files->references.find(reference_key(reference8));
    if (found == files->references.end()) return;
    std::string& name = found->second.name;
    std::fill(name.begin(), name.end(), '\0');
    name.clear();
}

Status open_pipe(const FileRef& ref, OpenFile* f) {
    // A reader that ended early must turn writes into failures, not end
    // the process.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return kStatusFileOpenFailed;
    Status s = spawn_command(ref.name, fds[0], fds[1], &f->child);
    ::close(fds[0]);
    if (s != 0) {
        ::close(fds[1]);
        f->child = -1;
        return s;
    }
    f->fd = fds[1];
    return 0;
}

Status svc_file_open(const char* reference8, const HostFileAttributes* attributes, HostFile** file) {
    Host* host = host_live();
    if (file == nullptr || attributes == nullptr) return kStatusUnknownRequest;
    *file = nullptr;
    FileRef ref;
    if (!find_reference(host, reference8, &ref)) return kStatusFileNotAssigned;
    auto* f = new OpenFile();
    f->ops = &kFileOps;
    f->record_length = attributes->record_length > 0 ? attributes->record_length : kDefaultRecordLength;
    f->input = attributes->word2 == kOpenForInput;
    Status s = 0;
    if (ref.device == "PIPE") {
        s = f->input ? kStatusUnknownRequest : open_pipe(ref, f);
        forget_command(host, reference8);
    } else if (f->input) {
        f->fd = ::open(ref.name.c_str(), O_RDONLY | O_CLOEXEC);
        if (f->fd < 0) s = kStatusFileOpenFailed;
    } else if (attributes->word2 == kOpenForOutput) {
        // A file that existed keeps its mode through O_CREAT; it is made
        // owner-only as well, or not written at all.
        f->fd = ::open(ref.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f->fd >= 0 && ::fchmod(f->fd, 0600) != 0) {
            ::close(f->fd);
            f->fd = -1;
        }
        if (f->fd < 0) s = kStatusFileOpenFailed;
    } else {
        s = kStatusUnknownRequest;
    }
    if (s != 0) {
        if (s == kStatusFileOpenFailed) host_set_inserts(host, {ref.device == "PIPE" ? "PIPE" : ref.name});
        delete f;
        return s;
    }
    *file = f;
    return 0;
}

int32_t svc_file_info(HostFile* file) {
    auto* f = static_cast<OpenFile*>(file);
    return f != nullptr ? f->record_length : 0;
}

Status svc_file_close(HostFile* file) {
    if (file == nullptr) return kStatusInvalidHandle;
    return file->ops->close(file);
}

Status svc_file_delete(const char* reference8) {
    Host* host = host_live();
    FileRef ref;
    if (!find_reference(host, reference8, &ref)) return kStatusFileNotAssigned;
    if (ref.device != "DISK") return kStatusUnknownRequest;
    if (::unlink(ref.name.c_str()) != 0) {
        host_set_inserts(host, {ref.name});
        return kStatusFileDeleteFailed;
    }
    return 0;
}

// Runs the command and waits for it: 0 with its exit code (-1 when it did
// not exit normally), or kStatusUnknownRequest when it cannot be started.
Status svc_os_command(const char* command, int32_t negated_length, int32_t* exit_code, const HostCommandOptions*) {
    if (command == nullptr || exit_code == nullptr) return kStatusUnknownRequest;
    *exit_code = 0;
    const std::string line =
        negated_length < 0 ? std::string(command, static_cast<size_t>(-static_cast<int64_t>(negated_length)))
                           : std::string(command);
    pid_t child = -1;
    Status s = spawn_command(line, -1, -1, &child);
    if (s != 0) return s;
    *exit_code = wait_child(child);
    return 0;
}

Status svc_setting_get(uint32_t id, int32_t, int32_t* value, int32_t, int32_t) {
    HostFiles* files = files_of(host_live());
    if (files == nullptr || value == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> guard(files->mutex);
    *value = files->settings[id];
    return 0;
}

// Switches the bits of `flags` on (value non-zero) or off.
Status svc_setting_set(uint32_t id, uint32_t flags, int32_t value, int32_t) {
    HostFiles* files = files_of(host_live());
    if (files == nullptr) return kStatusUnknownRequest;
    std::lock_guard<std::mutex> guard(files->mutex);
    auto& word = files->settings[id];
    word = static_cast<int32_t>(value != 0 ? (static_cast<uint32_t>(word) | flags)
                                           : (static_cast<uint32_t>(word) & ~flags));
    return 0;
}

}  // namespace

int32_t host_setting_value(Host* host, uint32_t id) {
    HostFiles* files = files_of(host);
    if (files == nullptr) return 0;
    std::lock_guard<std::mutex> guard(files->mutex);
    auto found = files->settings.find(id);
    return found != files->settings.end() ? found->second : 0;
}

void host_install_file_services(Host* host) {
    host->files = new HostFiles();
    host_set(host, kVecFiles, kSvcFilerefAssign, &svc_fileref_assign);
    host_set(host, kVecFiles, kSvcFileOpen, &svc_file_open);
    host_set(host, kVecFiles, kSvcFileInfo, &svc_file_info);
    host_set(host, kVecFiles, kSvcFileClose, &svc_file_close);
    host_set(host, kVecFiles, kSvcFileDelete, &svc_file_delete);
    host_set(host, kVecFiles, kSvcOsCommand, &svc_os_command);
    host_set(host, kVecFiles, kSvcSettingGet, &svc_setting_get);
    host_set(host, kVecFiles, kSvcSettingSet, &svc_setting_set);
}

void host_free_files(Host* host) {
    delete host->files;
    host->files = nullptr;
}
