// Error capture into the caller's error block, and the formatted-write
// adapter over the host's platform services.
#include "client/cli_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/host_calls.h"

namespace {

constexpr ub4 kFirstErrorRecord = 1;

// Reads record 1 of the block's handle, first as an error handle, then as
// an environment (the handle is an environment when no error handle could be
// made). The code stays 0 when neither read succeeds.
sb4 read_error_record(CliErrorBlock* block) {
    sb4 code = 0;
    auto* buffer = reinterpret_cast<OraText*>(block->message);
    if (OCIErrorGet(block->error_handle, kFirstErrorRecord, nullptr, &code, buffer, kCliMessageBytes,
                    OCI_HTYPE_ERROR) != OCI_SUCCESS) {
        OCIErrorGet(block->error_handle, kFirstErrorRecord, nullptr, &code, buffer, kCliMessageBytes,
                    OCI_HTYPE_ENV);
    }
    return code;
}

}  // namespace

// The slow half of the capture rule. The message goes straight into the
// engine's buffer; its final character (the line end of Oracle's texts) is
// cut while the length field keeps counting it.
int32_t cli_capture_slow(CliErrorBlock* block, sword status) {
    if (status == OCI_INVALID_HANDLE) return kCliResultInvalidHandle;
    block->last_status = status;
    // A read that fails writes nothing: without this the previous message
    // would be measured and cut once more as if it were the new one.
    block->message[0] = '\0';
    sb4 code = read_error_record(block);
    auto length = static_cast<int32_t>(strnlen(block->message, kCliMessageBytes));
    *block->message_length = length;
    block->oracle_code = code;
    if (length != 0) block->message[length - 1] = '\0';
    if (status == OCI_SUCCESS_WITH_INFO) {
        block->flags |= kCliErrorSuccessWithInfo;
        return 0;
    }
    // A failure whose Oracle number cannot be read must not come back as 0.
    if (code == 0) return kCliResultInvalidHandle;
    return -code;
}

int32_t cli_report_error(CliErrorBlock* block, int32_t code, const char* format, ...) {
    int prefix = snprintf(block->message, kCliMessageBytes, "ORA-%05d: ", code);
    if (prefix > 0 && prefix < kCliMessageBytes) {
        va_list values;
        va_start(values, format);
        vsnprintf(block->message + prefix, static_cast<size_t>(kCliMessageBytes - prefix), format, values);
        va_end(values);
    }
    auto visible = static_cast<int32_t>(strnlen(block->message, kCliMessageBytes - 1));
    // Counted as if the line end of Oracle's texts had been cut.
    *block->message_length = visible + 1;
    block->oracle_code = code;
    return -code;
}

int32_t cli_capture_error(CliErrorBlock* block, int32_t oci_status) { return cli_capture(block, oci_status); }

Status cli_host_format(PlatformServices* services, const char16_t* format, int32_t format_units,
                       char16_t* destination, int32_t capacity_units, int32_t* out_units, ...) {
    PlatformServices* platform = services != nullptr ? services : module_platform();
    if (platform == nullptr || platform->ops == nullptr || platform->ops->vformat == nullptr) {
        return kStatusUnknownRequest;
    }
    va_list values;
    va_start(values, out_units);
    Status status = platform->ops->vformat(platform, format, format_units, destination, capacity_units, out_units,
                                           values);
    va_end(values);
    return status;
}
