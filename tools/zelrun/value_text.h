// The suite's texts of a read: a column's format as the suite writes it
// (NAMEw.d), and a value written with its column's format.
#pragma once

#include <string>

#include "platform/gate/driver/suite_read.h"

// "DATETIME20.", "$10.", "12.2", "BEST."; "(none)" for a format with
// neither name nor width.
std::string zelrun_format_text(const std::string& name, int32_t width, int32_t decimals);
// A kind's name: numeric, character, by-reference, unsupported.
const char* zelrun_kind_text(uint8_t kind);
// A value written with its column's format through the host's format
// services, leading and trailing blanks cut; a missing number is ".".
// Character values are written as they are, $HEX ones in hexadecimal
// without the blanks that pad the field.
std::string zelrun_value_text(Host* host, const SuiteColumn& column, const SuiteValue& value);
