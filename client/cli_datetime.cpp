// Fetched TIMESTAMP and INTERVAL descriptors split into plain numeric parts
// for the engine's row conversion, and the text-to-interval conversion of
// the interface. The calls run on the statement's connection's session and
// report into the statement's block.
#include "client/cli_error.h"
#include "client/cli_handles.h"
#include "client/cli_operations.h"

namespace {

void* session_of(const CliStatement* stmt) { return stmt->connection->session; }

}  // namespace

// Time and date parts of a timestamp. Both are read even when the time part
// fails, so a readable date is still delivered; a failing date part decides
// the result, else the time part's.
int32_t cli_datetime_parts(CliStatement* stmt, void* const* descriptor, CliDatetimeParts* parts) {
    auto* datetime = static_cast<OCIDateTime*>(*descriptor);
    void* session = session_of(stmt);
    OCIError* error = cli_error_of(stmt);
    int32_t time = cli_capture(&stmt->error, OCIDateTimeGetTime(session, error, datetime, &parts->hour,
                                                                &parts->minute, &parts->second, &parts->nanoseconds));
    int32_t date = cli_capture(&stmt->error,
                               OCIDateTimeGetDate(session, error, datetime, &parts->year, &parts->month, &parts->day));
    return date != 0 ? date : time;
}

// Years and months of a year-to-month interval (external type 189), else
// days to nanoseconds; the other fields keep what the caller put there.
int32_t cli_interval_parts(CliStatement* stmt, void* const* descriptor, CliIntervalParts* parts,
                           uint32_t external_type) {
    const auto* interval = static_cast<const OCIInterval*>(*descriptor);
    void* session = session_of(stmt);
    OCIError* error = cli_error_of(stmt);
    sword status;
    if (external_type == SQLT_INTERVAL_YM) {
        status = OCIIntervalGetYearMonth(session, error, &parts->years, &parts->months, interval);
    } else {
        status = OCIIntervalGetDaySecond(session, error, &parts->days, &parts->hours, &parts->minutes,
                                         &parts->seconds, &parts->nanoseconds, interval);
    }
    return cli_capture(&stmt->error, status);
}

// The raw OCI status of the conversion; nothing is captured. A negative
// length is taken as an empty text rather than as a huge one.
int32_t cli_interval_from_text(CliStatement* stmt, void* const* descriptor, const char* text, int32_t length) {
    size_t bytes = length < 0 ? 0 : static_cast<size_t>(length);
    return OCIIntervalFromText(session_of(stmt), cli_error_of(stmt), reinterpret_cast<const OraText*>(text), bytes,
                               static_cast<OCIInterval*>(*descriptor));
}
