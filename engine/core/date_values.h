// Dates, times, datetimes and intervals between Oracle's forms and the
// suite's values: Oracle's 7-byte DATE and the client layer's descriptor
// parts to the host's date, time and datetime numbers; those numbers to the
// fixed texts the engine sends; and the SQL calls that turn such texts (or
// bind values) back into Oracle values.
#pragma once

#include <cstdint>

#include "client/cli_records.h"
#include "common/status.h"
#include "engine/core/engine_vector.h"
#include "engine/core/gate_records.h"

// Oracle data types of the two interval kinds.
constexpr int32_t kOracleTypeIntervalYearMonth = 189;
constexpr int32_t kOracleTypeIntervalDaySecond = 190;

// External types the bind forms switch a column to.
constexpr uint16_t kExternalTypeDouble = 4;
constexpr uint16_t kExternalTypeCString = 5;

// Result of the conversions to values when the date has no value in the
// suite (before 1582, or one the host refuses); the caller delivers a
// missing value.
constexpr Status kResultDateNotRepresentable = 1;

// Byte positions of Oracle's 7-byte DATE (external type 12).
constexpr int kOracleDateBytes = 7;

// Widths of the texts made with ZELGATE's format handles; a fraction of d
// digits adds d + 1 (the point) to the datetime and time widths.
constexpr int32_t kDateTextWidth = 9;
constexpr int32_t kDatetimeTextWidth = 20;
constexpr int32_t kTimeTextWidth = 8;
// The day part of a datetime text, and where its time begins.
constexpr int32_t kDatetimeDayChars = 12;

// Room the caller gives datetime_fraction_digits for its text.
constexpr int32_t kBestTextWidth = 32;
constexpr int32_t kMaxFractionDigits = 9;

// DATE bytes to the value of the date class: 0, or 1 when the date cannot
// be represented.
Status oracle_date_to_value(const uint8_t* date7, double* value, int32_t date_class);
// TIMESTAMP parts to the value of the date class: 0, or 1.
Status oracle_datetime_parts_to_value(const CliDatetimeParts* parts, double* value, int32_t date_class);
// Interval parts to months (YEAR TO MONTH) or seconds (DAY TO SECOND).
Status interval_to_number(const CliIntervalParts* parts, int32_t oracle_type, double* value);

// Writes the value as date, time or datetime text of the class's width into
// text (exactly *width bytes, no terminator). fraction_digits -1 takes the
// column's scale.
Status format_datetime_text(double value, int32_t date_class, const CliColumn* column, char* text,
                            EngineHandle engine, int32_t* width, int32_t fraction_digits);
// Counts the fraction digits of the value's shortest text (more than nine
// is refused); with a text buffer (32 bytes of room) also gives that text,
// left-justified, and its length.
Status datetime_fraction_digits(double value, int32_t* digits, char* text, int32_t* text_length);
// Writes a month or second count as Oracle interval text: "+YY-MM" or
// "+DD HH:MI:SS[.f]" by the column's Oracle type, the leading field as wide
// as the column's precision.
Status interval_value_to_text(const double* value, char* text, EngineHandle engine, const CliColumn* column,
                              int32_t* length, int32_t fraction_digits);

// Appends TO_DATE(...) or TO_TIMESTAMP(...) around the quoted text or, in
// bind form, the column's placeholder (and sets the column up for a string
// bind).
Status append_datetime_literal(int32_t as_bind, int32_t date_class, CliColumn* column, const char* text,
                               int32_t text_length, SqlTextBuffer* sql, EngineHandle engine,
                               const ConnectRequest* request);
// Appends NUMTOYMINTERVAL(...,'MONTH') or NUMTODSINTERVAL(...,'SECOND')
// around the number text or, in bind form, the column's placeholder (and
// sets the column up for a double bind).
Status append_interval_expr(int32_t as_bind, int32_t oracle_type, CliColumn* column, const char* text,
                            int32_t text_length, SqlTextBuffer* sql, EngineHandle engine);
