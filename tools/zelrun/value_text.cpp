// Formatting values for zelrun read: numbers, dates, times and datetimes go
// through the host's format lookup and apply; character values are the
// suite's field.
#include "tools/zelrun/value_text.h"

#include <algorithm>

namespace {

using FormatLookupFn = Status (*)(void* io_context, const char* name, int32_t length, int32_t category,
                                  int32_t reserved, void** handle);
using FormatApplyFn = Status (*)(double value, int32_t width, int32_t digits, void* handle, char* buffer);

constexpr int32_t kFormatCategory = 0x46;  // 'F'
// Room for any numeric or date format's text.
constexpr size_t kRoomBeyondWidth = 64;

template <typename Fn>
Fn date_service(Host* host, int service) {
    HostKernel* kernel = host_kernel(host);
    kernel->vector_in_use[kVecDates] = 1;
    return reinterpret_cast<Fn>(kernel->vectors[kVecDates][service]);
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Raw bytes in hexadecimal, at most `width` digits; the blanks that pad the
// suite's field are not shown.
std::string hex_text(const std::string& bytes, int32_t width) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == ' ') --n;
    if (width > 0) n = std::min(n, static_cast<size_t>(width) / 2);
    std::string out;
    for (unsigned char c : bytes.substr(0, n)) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xF]);
    }
    return out;
}

// A number by its format; a numeric column without a format name takes F
// with its width, or BEST.
std::string number_text(Host* host, const SuiteColumn& column, double value) {
    std::string name = column.format;
    if (name.empty()) name = column.format_width > 0 ? "F" : "BEST";
    void* handle = nullptr;
    Status s = date_service<FormatLookupFn>(host, kSvcFormatLookup)(nullptr, name.data(),
                                                                   static_cast<int32_t>(name.size()),
                                                                   kFormatCategory, 0, &handle);
    if (s != 0) {
        // A format the host does not know: the number's own shortest text.
        s = date_service<FormatLookupFn>(host, kSvcFormatLookup)(nullptr, "BEST", 4, kFormatCategory, 0, &handle);
        if (s != 0) return "?";
    }
    std::string buffer(static_cast<size_t>(std::max(column.format_width, 0)) + kRoomBeyondWidth, ' ');
    s = date_service<FormatApplyFn>(host, kSvcFormatApply)(value, column.format_width, column.format_decimals, handle,
                                                           buffer.data());
    if (s != 0) return "?";
    return trimmed(buffer);
}

}  // namespace

std::string zelrun_format_text(const std::string& name, int32_t width, int32_t decimals) {
    if (name.empty() && width <= 0) return "(none)";
    std::string text = name;
    if (width > 0) text += std::to_string(width);
    text += ".";
    if (decimals > 0) text += std::to_string(decimals);
    return text;
}

const char* zelrun_kind_text(uint8_t kind) {
    switch (kind) {
    case kBindKindNumeric:
        return "numeric";
    case kBindKindCharacter:
        return "character";
    case kBindKindByReference:
        return "by-reference";
    default:
        return "unsupported";
    }
}

std::string zelrun_value_text(Host* host, const SuiteColumn& column, const SuiteValue& value) {
    switch (column.kind) {
    case kBindKindNumeric:
        return value.missing ? "." : number_text(host, column, value.number);
    case kBindKindCharacter:
    case kBindKindByReference:
        return column.format == "$HEX" ? hex_text(value.text, column.format_width) : trimmed(value.text);
    default:
        return std::string();
    }
}
