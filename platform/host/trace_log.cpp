// Trace and log sinks, the formatted-write services and the timers. Each
// trace or log call is one entry: written as one line to a file or
// standard error, or kept as one string in memory.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/host/formatter.h"
#include "platform/host/host_state.h"

namespace {

// Loops because write may take only part of the data: if 10 of 25 bytes go out, the next turn
// starts at byte 10 with 15 left.
void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            // A signal that came before any byte was written is no failure, so the same range is
            // tried again. Any other error drops the rest silently, as callers get no result.
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Leaves fd at -1 for every kind but a file that opened, which is how closing and flushing tell
// whether there is a descriptor to act on.
void open_sink(HostSinkState& sink, const HostSink& config) {
    sink.config = config;
    sink.fd = -1;
    if (config.kind != HostSinkKind::kFile) return;
    // Owner-only, appended to, never through a symbolic link.
    sink.fd = ::open(config.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (sink.fd < 0) {
        std::string note = "host: cannot open sink file " + config.path + "; writing to standard error\n";
        // Goes straight to descriptor 2: host_open_sinks holds sink_mutex here, and host_log_line
        // would lock it a second time.
        write_all(2, note.data(), note.size());
        // Changes the sink's own copy of the configuration, so write_line takes the standard error
        // branch from now on.
        sink.config.kind = HostSinkKind::kStderr;
    }
}

// The caller holds sink_mutex, which guards the stored lines and keeps the descriptor from being
// closed during a write.
void write_line(HostSinkState& sink, std::string_view line) {
    switch (sink.config.kind) {
        case HostSinkKind::kMemory:
            sink.lines.emplace_back(line);
            break;
        case HostSinkKind::kStderr: {
            std::string text(line);
            text.push_back('\n');
            write_all(2, text.data(), text.size());
            break;
        }
        case HostSinkKind::kFile: {
            std::string text(line);
            // Text and newline share one buffer so that a line normally goes out in a single
            // write, not two that another writer could come between.
            text.push_back('\n');
            write_all(sink.fd, text.data(), text.size());
            break;
        }
        case HostSinkKind::kDiscard:
            break;
    }
}

// The text is formatted before host_trace_line takes sink_mutex, so the lock covers only the
// output.
void svc_trace_printf(const char* format, va_list values) {
    Host* host = host_live();
    if (host == nullptr) return;
    host_trace_line(host, host_vformat_text(format, values));
}

void svc_log_printf(const char* format, va_list values) {
    Host* host = host_live();
    if (host == nullptr) return;
    host_log_line(host, host_vformat_text(format, values));
}

void svc_log_flush() {
    Host* host = host_live();
    if (host != nullptr) host_flush_sinks(host);
}

// Writes at most room - 1 bytes and a NUL; returns the bytes written.
int32_t svc_snprintf(char* destination, int32_t room, const char* format, va_list values) {
    if (destination == nullptr || room <= 0) return 0;
    std::string text = host_vformat_text(format, values);
    // One byte is kept for the NUL: with room 8 and a text of 10 bytes, n is 7 and the NUL lands
    // at index 7. The result is then 7, where the C library's snprintf would return 10.
    size_t n = std::min(text.size(), static_cast<size_t>(room) - 1);
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
    return static_cast<int32_t>(n);
}

void svc_timer_mark(HostTimerMark* mark) {
    if (mark == nullptr) return;
    // The steady clock never goes back, but its starting point is arbitrary, so a mark means
    // something only when subtracted from another.
    mark->nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

double svc_timer_elapsed(const HostTimerMark* first, const HostTimerMark* second) {
    if (first == nullptr || second == nullptr) return 0.0;
    // Subtracts as integers before converting, which keeps small differences between large
    // readings exact. Marks 1,500,000,000 ns apart give 1.5; swapped marks give a negative result.
    return static_cast<double>(second->nanoseconds - first->nanoseconds) / 1e9;
}

}  // namespace

void host_open_sinks(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    open_sink(host->log, host->config.log);
    open_sink(host->trace, host->config.trace_sink);
}

void host_close_sinks(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    for (HostSinkState* sink : {&host->log, &host->trace}) {
        if (sink->fd >= 0) ::close(sink->fd);
        // Makes a second close harmless, since the descriptor number may by then belong to another
        // file.
        sink->fd = -1;
    }
}

void host_log_line(Host* host, std::string_view line) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    write_line(host->log, line);
}

void host_trace_line(Host* host, std::string_view line) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    write_line(host->trace, line);
}

void host_flush_sinks(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    for (HostSinkState* sink : {&host->log, &host->trace}) {
        // Lines are written without a buffer in the process, so what remains is to have the system
        // put the file's data on storage.
        if (sink->fd >= 0) ::fsync(sink->fd);
    }
}

std::vector<std::string> host_log_lines(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    // The copy is made before the guard is released, so the caller can read it while other threads
    // go on logging.
    return host->log.lines;
}

std::vector<std::string> host_trace_lines(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    return host->trace.lines;
}

std::vector<std::string> host_target_messages(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    return host->target_messages;
}

// Empties only what is held in memory; lines already written to a file stay there.
void host_clear_sinks(Host* host) {
    std::lock_guard<std::mutex> guard(host->sink_mutex);
    host->log.lines.clear();
    host->trace.lines.clear();
    host->target_messages.clear();
}

void host_install_trace_services(Host* host) {
    host_set(host, kVecTrace, kSvcTracePrintf, &svc_trace_printf);
    host_set(host, kVecTrace, kSvcLogPrintf, &svc_log_printf);
    host_set(host, kVecTrace, kSvcLogFlush, &svc_log_flush);
    host_set(host, kVecTrace, kSvcSnprintf, &svc_snprintf);
    host_set(host, kVecTrace, kSvcTimerMark, &svc_timer_mark);
    host_set(host, kVecTrace, kSvcTimerElapsed, &svc_timer_elapsed);
}
