// Oracle date format masks: TO_DATE and TO_TIMESTAMP parsing and TO_CHAR
// formatting, with English (American) month and day names.
#pragma once

#include <string>
#include <string_view>

#include "oracle_values.h"

namespace zeloci {

// Parses `text` by `mask` as Oracle does: blanks before a field are
// skipped, separators need not match exactly, month names in any letter
// case, a numeric field takes up to its width in digits, FF takes 0 to 9
// digits, a text shorter than the mask leaves the rest at its defaults,
// and a mask without a date part gives the first day of the current month.
// Returns 0 or the Oracle error (ORA-01821, 01830, 01841, 01843, 01847,
// 01849-01852, 01858, 01861).
int32_t datetime_parse_mask(std::string_view text, std::string_view mask, DateTime* out);

// Writes a value by a mask (TO_CHAR). Returns 0 or ORA-01821.
int32_t datetime_format_mask(const DateTime& value, std::string_view mask, std::string* out);

// The NLS parameter texts TO_DATE, TO_TIMESTAMP and TO_CHAR accept:
// NLS_DATE_LANGUAGE American or English.
bool nls_date_language_supported(std::string_view parameter);

// The current local date and time (SYSDATE, SYSTIMESTAMP).
DateTime datetime_now(bool with_fraction);

}  // namespace zeloci
