// The capture rule that every operation of the layer applies after each OCI
// call, and the formatted-write adapter for the version texts.
#pragma once

#include <cstdint>

#include "client/cli_records.h"
#include "common/host_kernel.h"
#include "common/status.h"
#include "platform/oci/oci.h"

// Results of the layer besides 0 and the negated Oracle number.
constexpr int32_t kCliResultInvalidHandle = -1;

// Reads the message of a failed or informational call into the caller's
// buffer and turns the OCI status into the operation's result. Only called
// for a status other than OCI_SUCCESS.
int32_t cli_capture_slow(CliErrorBlock* block, sword status);

// The capture rule: 0 to go on (success, or success with information whose
// message stays in the block with flag bit 0 set), -1 for an invalid handle
// (block untouched), else the negated Oracle error number.
inline int32_t cli_capture(CliErrorBlock* block, sword status) {
    if (status == OCI_SUCCESS) return 0;
    return cli_capture_slow(block, status);
}

// The capture rule for a failed creation of an environment or an error
// handle: the message can then only be read from the environment, so the
// block's error handle is set to it (which may itself be none) first. A
// creation that ended with information did make its handle: the message is
// still read from the environment, and the handle made is put back.
inline int32_t cli_capture_create_failure(CliErrorBlock* block, void* environment, sword status) {
    if (status == OCI_SUCCESS) return 0;
    void* made = block->error_handle;
    block->error_handle = environment;
    int32_t r = cli_capture(block, status);
    if (status == OCI_SUCCESS_WITH_INFO) block->error_handle = made;
    return r;
}

// A failure that the layer itself finds, reported as the capture rule
// leaves an Oracle failure: "ORA-%05d: " and the formatted text in the
// caller's buffer, the length one more than the visible text, the code in
// the block; the result is -code. The last OCI status is not touched.
int32_t cli_report_error(CliErrorBlock* block, int32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// CliOps index 21: the same rule as a routine of its own.
int32_t cli_capture_error(CliErrorBlock* block, int32_t oci_status);

// Formatted write of UTF-16 values through the host's platform services
// (those of `services`, or the module's when none is given). Lengths count
// UTF-16 units; the host's status is returned, 0 on success.
Status cli_host_format(PlatformServices* services, const char16_t* format, int32_t format_units,
                       char16_t* destination, int32_t capacity_units, int32_t* out_units, ...);
