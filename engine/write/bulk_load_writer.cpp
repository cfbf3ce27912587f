// bl_write_row: one suite row as one data record laid out as the control
// file describes it (fixed positions, or delimited and enclosed fields),
// written with one call to the data file or the loader's pipe. The record
// buffer is allocated once per load.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/host_calls.h"
#include "common/runtime.h"
#include "engine/core/date_values.h"
#include "engine/core/describe.h"
#include "engine/core/engine_globals.h"
#include "engine/write/bulk_load.h"
#include "engine/write/bulk_load_internal.h"
#include "engine/write/direct_path_load.h"
#include "engine/write/row_values.h"

namespace {

constexpr double kDaySeconds = 86400.0;
constexpr double kLastRoundedSecond = 86399.49999999;
constexpr int32_t kDateWidth = 10;
constexpr int32_t kTimeWidth = 8;
constexpr int32_t kDateTextRoom = 64;
constexpr int32_t kMaxFraction = 9;
constexpr uint32_t kVarcharPrefix = 2;
constexpr uint32_t kLongVarcharPrefix = 4;
constexpr uint32_t kCStringPrefix = 1;

// Powers of ten indexed by fraction digits: 10^(f+1).
constexpr double kCarryScale[] = {10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// Fills one record field by field.
class Record {
public:
    explicit Record(BulkLoadState* load)
        : load_(load), fixed_((load->mode & kBulkModeDelimited) == 0),
          capacity_(fixed_ ? load->record_length : bl_record_capacity(load)) {}

    bool fixed() const { return fixed_; }
    int32_t used() const { return used_; }

    void put(const void* bytes, int32_t n) {
        n = std::min(std::max(n, 0), capacity_ - used_);
        if (n > 0) std::memcpy(load_->record + used_, bytes, static_cast<size_t>(n));
        used_ += std::max(n, 0);
    }
    void blanks(int32_t n) {
        n = std::min(std::max(n, 0), capacity_ - used_);
        if (n > 0) std::memset(load_->record + used_, ' ', static_cast<size_t>(n));
        used_ += std::max(n, 0);
    }
    // Fixed: the text cut to w and padded to the field's width.
    void fixed_field(const void* bytes, int32_t n, int32_t w, int32_t field) {
        n = std::min(n, w);
        put(bytes, n);
        blanks(field - std::max(n, 0));
    }
    // An enclosure inside the value is written twice, so that the loader
    // does not end the field there.
    void enclosed(const void* bytes, int32_t n) {
        const char* e = load_->enclosure;
        const int32_t el = load_->enclosure_length;
        const auto* text = static_cast<const char*>(bytes);
        put(e, el);
        int32_t done = 0;
        while (done < n) {
            const int32_t at = el > 0 ? find_substring(text + done, n - done, e, el) : -1;
            if (at < 0) {
                put(text + done, n - done);
                break;
            }
            put(text + done, at + el);
            put(e, el);
            done += at + el;
        }
        put(e, el);
    }
    void terminator() {
        if (!fixed_) put(load_->terminator, load_->terminator_length);
    }
    // A text field of a date or interval: padded to its width in fixed
    // records, as it stands in delimited ones, then the terminator.
    void text_field(const char* text, int32_t n, int32_t w) {
        if (fixed_) {
            fixed_field(text, n, w, w);
        } else {
            put(text, n);
        }
        terminator();
    }
    void end() {
        if (fixed_) {
            used_ = load_->record_length;
        } else {
            const char line_feed = '\n';
            put(&line_feed, 1);
        }
    }

private:
    BulkLoadState* load_;
    bool fixed_;
    int32_t capacity_;
    int32_t used_ = 0;
};

bool is_missing(const SourceValue& v) { return v.bytes == nullptr || missing_number(v.bytes, v.length); }

double value_of(const SourceValue& v) {
    double d = 0;
    if (v.bytes != nullptr && v.length >= sizeof d) std::memcpy(&d, v.bytes, sizeof d);
    return d;
}

uint32_t length_prefix(uint16_t ext) {
    switch (ext) {
        case kLoadExtVarchar: return kVarcharPrefix;
        case kLoadExtLongVarchar: return kLongVarcharPrefix;
        case kLoadExtCString: return kCStringPrefix;
        default: return 0;
    }
}

void character_field(TableHandle* table, Record& r, const CliColumn& c, const BindItem& b, const SourceValue& v,
                     bool raw) {
    const int32_t field = c.data_size;
    int32_t w = field;
    const uint8_t* bytes = v.bytes;
    int32_t n = 0;
    if (v.by_reference && b.length_slot_indicator > 0) {
        w = std::max<int32_t>(0, w - static_cast<int32_t>(length_prefix(c.external_type)));
        n = static_cast<int32_t>(v.length);
    } else {
        n = static_cast<int32_t>(trimmed_length(v, c));
    }
    const bool plain = r.fixed() || raw;
    if (n == 0 && (c.flags & kCliColEngine20) != 0) {
        if (plain) {
            r.blanks(field);
        } else {
            r.enclosed(" ", 1);
        }
    } else if (n == 0) {
        const MissingText m = missing_text(table);
        const int32_t k = std::min(static_cast<int32_t>(m.length), w);
        if (plain) {
            r.fixed_field(m.text, k, w, field);
        } else {
            r.enclosed(m.text, k);
        }
    } else {
        n = std::min(n, w);
        if (plain) {
            r.fixed_field(bytes, n, w, field);
        } else {
            r.enclosed(bytes, n);
        }
    }
    if (!raw) r.terminator();
}

Status date_field(TableHandle* table, Record& r, const CliColumn& c, const BindItem& b, const SourceValue& v) {
    const int32_t w = static_cast<int32_t>(c.buffer_length);
    if (is_missing(v)) {
        r.blanks(w);
        r.terminator();
        return 0;
    }
    const int32_t f = (c.flags & kCliColTimestamp) != 0 ? std::max<int32_t>(c.scale, 0) : 0;
    char text[kDateTextRoom];
    int32_t n = 0;
    Status s = bl_date_text(table_engine(table), value_of(v), b.date_class, f, text, &n);
    if (s != 0) return s;
    r.text_field(text, n, w);
    return 0;
}

Status interval_field(TableHandle* table, Record& r, const CliColumn& c, const SourceValue& v) {
    const int32_t w = static_cast<int32_t>(c.buffer_length);
    if (is_missing(v)) {
        r.blanks(w);
        r.terminator();
        return 0;
    }
    char text[kDateTextRoom];
    int32_t n = 0;
    const double value = value_of(v);
    Status s = interval_value_to_text(&value, text, table_engine(table), &c, &n, -1);
    if (s != 0) return s;
    r.text_field(text, std::min(n, w), w);
    return 0;
}

}  // namespace

Status bl_date_text(EngineHandle engine, double value, int32_t date_class, int32_t fraction_digits, char* text,
                    int32_t* width) {
    const EngineGlobals* g = engine_globals(engine);
    const int32_t f = std::min(std::max(fraction_digits, 0), kMaxFraction);
    const int32_t time_width = f == 0 ? kTimeWidth : f + kTimeWidth + 1;
    *width = 0;
    switch (date_class) {
        case kDateClassDate: {
            Status s = host_format_apply(value, kDateWidth, 0, g->ddmmyy_format, text);
            if (s == 0) *width = kDateWidth;
            return s;
        }
        case kDateClassTime: {
            Status s = host_format_apply(value, time_width, f, g->time_format, text);
            if (s == 0) *width = time_width;
            return s;
        }
        case kDateClassDatetime: {
            double day = host_datepart(value);
            double seconds = std::fmod(value, kDaySeconds);
            if (seconds < 0) seconds += kDaySeconds;
            if (kDaySeconds * day > value) day -= 1;
            if (seconds > kLastRoundedSecond) {
                double whole = 0;
                const double r = std::modf(seconds, &whole);
                const double p = kCarryScale[f];
                if (f == 0 || p - r * p <= 5) {
                    seconds = 0;
                    day += 1;
                }
            }
            Status s = host_format_apply(day, kDateWidth, 0, g->ddmmyy_format, text);
            if (s != 0) return s;
            text[kDateWidth] = ':';
            s = host_format_apply(seconds, time_width, f, g->time_format, text + kDateWidth + 1);
            if (s == 0) *width = kDateWidth + 1 + time_width;
            return s;
        }
        default:
            return 0;
    }
}

Status bl_write_row(TableHandle* table, const void* row) {
    BulkLoadState* load = bulk_state(table);
    if (load == nullptr) return kStatusUnknownRequest;
    if ((load->mode & kBulkModeDirectPath) != 0) return direct_path_write_row(table, row);
    if (load->data_file == nullptr || load->record == nullptr) return kStatusLoaderIo;

    const auto* bytes = static_cast<const uint8_t*>(row);
    const LoadColumns columns = bind_load_columns(table);
    Record r(load);
    for (int32_t i = 0; i < columns.count(); ++i) {
        const CliColumn* c = columns.column(i);
        const BindItem* b = columns.item(i);
        if (c == nullptr || b == nullptr) return kStatusColumnCountDiffers;
        if ((c->flags & kCliColNotBound) != 0) continue;
        const SourceValue v = source_value(*b, bytes);
        Status s = 0;
        switch (c->external_type) {
            case kLoadExtDouble:
            case kLoadExtBinaryDouble:
                if (is_missing(v)) {
                    r.blanks(sizeof(double));
                } else {
                    const double d = value_of(v);
                    r.put(&d, sizeof d);
                }
                break;
            case kLoadExtRaw:
            case kLoadExtLongVarraw:
                character_field(table, r, *c, *b, v, true);
                break;
            case kLoadExtIntervalYm:
            case kLoadExtIntervalDs:
                s = interval_field(table, r, *c, v);
                break;
            case kLoadExtString:
            case kLoadExtCString:
            case kLoadExtLongVarchar:
            case kLoadExtCharz:
                if ((c->flags & kCliColTimestamp) != 0 || c->oracle_type == kOracleTypeDate) {
                    s = date_field(table, r, *c, *b, v);
                } else {
                    character_field(table, r, *c, *b, v, false);
                }
                break;
            default:
                break;
        }
        if (s != 0) return s;
    }
    r.end();
    Status s = load->data_file->ops->write(load->data_file, load->record, r.used());
    if (s != 0 && (table_state(table)->flags & kTableBulkThroughPipe) != 0) return kStatusLoaderIo;
    return s;
}
