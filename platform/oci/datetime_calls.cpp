// Date-time and interval descriptors to parts, and text to interval. The
// calls take a session handle (or an environment) as their handle and
// lock nothing of the session, so that they can run while another thread
// fetches on it.
#include "errors.h"
#include "handles.h"
#include "oracle_values.h"

using namespace zeloci;

namespace {

// Implements the OCI calls that copy the fields of date-time and interval descriptors to the
// caller, and the one that fills an interval descriptor from text. Each call runs its body inside
// guarded and first looks up the error handle, the context handle and the descriptor by pointer
// and type. If one of them is not found, the call returns OCI_INVALID_HANDLE before writing
// anything. The context handle is only checked, and none of its data is used.
bool usable_context(const void* hndl) {
    HandleHeader* handle = registry_find_any(hndl);
    return handle && (handle->type == OCI_HTYPE_SESSION || handle->type == OCI_HTYPE_ENV);
}

// A lookup matches one descriptor type at a time, so the three timestamp types are tried in turn;
// null means the pointer is none of them.
OCIDateTime* datetime_descriptor(const void* pointer) {
    for (ub4 type : {OCI_DTYPE_TIMESTAMP, OCI_DTYPE_TIMESTAMP_TZ, OCI_DTYPE_TIMESTAMP_LTZ}) {
        if (auto* found = find_handle<OCIDateTime>(pointer, type)) return found;
    }
    return nullptr;
}

// Also reports which of the two interval types matched, because the callers treat them
// differently. type is left alone when nothing is found.
OCIInterval* interval_descriptor(const void* pointer, ub4* type) {
    for (ub4 candidate : {OCI_DTYPE_INTERVAL_YM, OCI_DTYPE_INTERVAL_DS}) {
        if (auto* found = find_handle<OCIInterval>(pointer, candidate)) {
            *type = candidate;
            return found;
        }
    }
    return nullptr;
}

}  // namespace

ZELOCI_API sword OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* datetime, sb2* yr, ub1* mnth,
                                    ub1* dy) {
    return guarded([&]() -> sword {
        OCIError* error = find_handle<OCIError>(err, OCI_HTYPE_ERROR);
        OCIDateTime* d = datetime_descriptor(datetime);
        if (!error || !usable_context(hndl) || !d) return OCI_INVALID_HANDLE;
        // Each output pointer may be null, so a caller can ask for the year alone.
        if (yr) *yr = d->year;
        if (mnth) *mnth = d->month;
        if (dy) *dy = d->day;
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hr, ub1* mm, ub1* ss,
                                    ub4* fsec) {
    return guarded([&]() -> sword {
        OCIError* error = find_handle<OCIError>(err, OCI_HTYPE_ERROR);
        OCIDateTime* d = datetime_descriptor(datetime);
        if (!error || !usable_context(hndl) || !d) return OCI_INVALID_HANDLE;
        if (hr) *hr = d->hour;
        if (mm) *mm = d->minute;
        if (ss) *ss = d->second;
        // Fractional seconds are handed out in nanoseconds.
        if (fsec) *fsec = d->fraction_ns;
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword OCIIntervalGetYearMonth(void* hndl, OCIError* err, sb4* yr, sb4* mnth, const OCIInterval* interval) {
    return guarded([&]() -> sword {
        OCIError* error = find_handle<OCIError>(err, OCI_HTYPE_ERROR);
        ub4 type = 0;
        OCIInterval* d = interval_descriptor(interval, &type);
        if (!error || !usable_context(hndl) || !d) return OCI_INVALID_HANDLE;
        // A day-to-second descriptor is a valid handle of the wrong kind, so this is reported as
        // an Oracle error through err and not as OCI_INVALID_HANDLE.
        if (type != OCI_DTYPE_INTERVAL_YM) return error_set(error, kOraIntervalInvalid);
        if (yr) *yr = d->years;
        if (mnth) *mnth = d->months;
        return OCI_SUCCESS;
    });
}

ZELOCI_API sword OCIIntervalGetDaySecond(void* hndl, OCIError* err, sb4* dy, sb4* hr, sb4* mm, sb4* ss, sb4* fsec,
                                         const OCIInterval* interval) {
    return guarded([&]() -> sword {
        OCIError* error = find_handle<OCIError>(err, OCI_HTYPE_ERROR);
        ub4 type = 0;
        OCIInterval* d = interval_descriptor(interval, &type);
        if (!error || !usable_context(hndl) || !d) return OCI_INVALID_HANDLE;
        if (type != OCI_DTYPE_INTERVAL_DS) return error_set(error, kOraIntervalInvalid);
        if (dy) *dy = d->days;
        if (hr) *hr = d->hours;
        if (mm) *mm = d->minutes;
        if (ss) *ss = d->seconds;
        if (fsec) *fsec = d->fraction_ns;
        return OCI_SUCCESS;
    });
}

// "[+-]Y-M" into a year-to-month descriptor, "[+-]D HH:MI:SS[.F]" into a
// day-to-second one; every part takes the sign of the whole.
ZELOCI_API sword OCIIntervalFromText(void* hndl, OCIError* err, const OraText* inpstring, size_t str_len,
                                     OCIInterval* result) {
    return guarded([&]() -> sword {
        OCIError* error = find_handle<OCIError>(err, OCI_HTYPE_ERROR);
        ub4 type = 0;
        OCIInterval* d = interval_descriptor(result, &type);
        if (!error || !usable_context(hndl) || !d) return OCI_INVALID_HANDLE;
        // Only possible once the error handle has been validated; it removes an earlier error
        // before this call can set its own.
        error_clear(error);
        if (!inpstring) return error_set(error, kOraIntervalInvalid);
        // The view is bounded by str_len, so the input needs no terminating zero.
        std::string_view text(reinterpret_cast<const char*>(inpstring), str_len);
        int64_t amount = 0;
        if (type == OCI_DTYPE_INTERVAL_YM) {
            if (!interval_ym_from_text(text, &amount)) return error_set(error, kOraIntervalInvalid);
            // Division truncates towards zero and the remainder keeps the sign, so -14 months
            // become -1 years and -2 months.
            d->years = static_cast<sb4>(amount / kMonthsPerYear);
            d->months = static_cast<sb4>(amount % kMonthsPerYear);
            return OCI_SUCCESS;
        }
        // Only day-to-second descriptors get this far. The fields are written after the text has
        // parsed, so a bad text leaves the descriptor as it was.
        if (!interval_ds_from_text(text, &amount)) return error_set(error, kOraIntervalInvalid);
        interval_ds_parts(amount, &d->days, &d->hours, &d->minutes, &d->seconds, &d->fraction_ns);
        return OCI_SUCCESS;
    });
}
