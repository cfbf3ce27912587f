// Declared Oracle types and their describe answers.
#include "oracle_types.h"

#include <cstdlib>

#include "errors.h"
#include "sql_lexer.h"

namespace zeloci {
namespace {

// Turns the text of a declared column type into a ColumnType, and packs that result into one
// comma-separated string and back. parse_column_type lexes the text and parse_tokens picks a
// helper by the leading word. The helpers share one TypeTokens cursor, so each must consume
// exactly its own part, and tokens left over fail the parse. Errors travel back as nonzero Oracle
// codes, after which the output may be partly filled. Apart from parsing, value_class maps a type
// code to the form its values are kept in, and storage_type derives the SQLite column type from
// that class.
constexpr sb2 kMaxNumberPrecision = 38;
// The lowest declarable scale lies above kScaleUnspecified (-127), so a parsed scale can't be
// mistaken for a missing one.
constexpr int kMinNumberScale = -84;
constexpr int kMaxNumberScale = 127;
// FLOAT and REAL precisions count binary digits, unlike the decimal digits of NUMBER.
constexpr sb2 kMaxFloatPrecision = 126;
constexpr sb2 kRealPrecision = 63;
constexpr sb1 kDefaultFractionDigits = 6;
constexpr sb2 kDefaultIntervalLeading = 2;
constexpr int kMaxFractionDigits = 9;
constexpr int kMaxIntervalLeading = 9;

// A cursor over the tokens of a type text.
struct TypeTokens {
    Tokens tokens;
    size_t pos = 0;
    bool at_end() const { return pos >= tokens.size(); }
    // The cursor moves only on a match. A failed test costs nothing, so callers can try
    // alternatives one after another, and may ignore the result for an optional word.
    bool word(std::string_view w) {
        if (pos < tokens.size() && is_word(tokens[pos], w)) {
            ++pos;
            return true;
        }
        return false;
    }
    bool punct(std::string_view p) {
        if (pos < tokens.size() && is_punct(tokens[pos], p)) {
            ++pos;
            return true;
        }
        return false;
    }
    // An unsigned integer; false when the next token is none.
    bool integer(int64_t* value) {
        if (pos >= tokens.size() || tokens[pos].kind != TokenKind::kNumber) return false;
        const std::string& text = tokens[pos].text;
        // A number token may also hold a point or an exponent, so "7.5" is refused here because of
        // its period.
        for (char c : text) {
            if (c < '0' || c > '9') return false;
        }
        // Nine digits at most keep the value below 1,000,000,000, which fits the later casts to
        // ub4. Longer numbers count as no integer, so the caller reports a syntax error and not a
        // range error.
        if (text.size() > 9) return false;
        *value = std::atoll(text.c_str());
        ++pos;
        return true;
    }
    // A signed integer (scales may be negative).
    bool signed_integer(int64_t* value) {
        // The sign is a token of its own. It stays consumed even when no integer follows, which is
        // harmless as the callers then give up the whole parse.
        bool negative = punct("-");
        if (!negative) punct("+");
        if (!integer(value)) return false;
        if (negative) *value = -*value;
        return true;
    }
};

// Handles the character types, fixed and varying, in both character sets. The length keeps the
// declared unit, while data_size is in bytes: VARCHAR2(20 CHAR) at 4 bytes per character gives
// length 20 and data_size 80.
int32_t character_type(TypeTokens& t, ub2 code, bool national, bool length_required, const TypeContext& context,
                       ColumnType* out) {
    out->code = code;
    out->charset_form = national ? SQLCS_NCHAR : SQLCS_IMPLICIT;
    // National types count characters without a keyword, so CHAR or BYTE inside their parentheses
    // is left unread and fails at the closing parenthesis.
    out->char_semantics = national;
    // A CHAR or NCHAR without parentheses has length 1.
    int64_t length = 1;
    if (t.punct("(")) {
        if (!t.integer(&length)) return kOraMissingRightParen;
        if (!national) {
            if (t.word("CHAR")) {
                out->char_semantics = true;
            } else {
                // BYTE is optional and changes nothing, because a plain length already counts
                // bytes.
                t.word("BYTE");
            }
        }
        if (!t.punct(")")) return kOraMissingRightParen;
    } else if (length_required) {
        return kOraMissingLeftParen;
    }
    if (length == 0) return kOraZeroLengthColumn;
    int64_t max_bytes = code == kOraChar ? kMaxCharBytes
                        : context.extended_strings ? kMaxVarcharExtended
                                                   : kMaxVarcharStandard;
    int64_t bytes_per_char = national ? context.national_bytes_per_char : context.server_bytes_per_char;
    int64_t bytes = out->char_semantics ? length * bytes_per_char : length;
    // The declared number itself may not exceed the byte limit. National types must also fit once
    // expanded: at 2 bytes per character and a limit of 4000, NVARCHAR2(2000) passes and
    // NVARCHAR2(2001) fails with 4002 bytes.
    if (length > max_bytes || (national && bytes > max_bytes)) return kOraLengthTooLong;
    // Reached only by character lengths in the server's set. VARCHAR2(4000 CHAR) at 4 bytes would
    // need 16000, so under the standard limit data_size becomes 4000 while length stays 4000.
    if (bytes > max_bytes) bytes = max_bytes;
    out->length = static_cast<ub4>(length);
    out->data_size = static_cast<ub2>(bytes);
    return 0;
}

// Fills in the answer for a bare NUMBER first, precision 0 and scale -127, and replaces both only
// after the closing parenthesis is read. NUMBER(7,2) ends as 7 and 2, NUMBER(7) as 7 and 0.
int32_t number_precision_scale(TypeTokens& t, ColumnType* out) {
    out->code = kOraNumber;
    out->data_size = kNumberDataSize;
    out->precision = 0;
    out->scale = kScaleUnspecified;
    if (!t.punct("(")) return 0;
    int64_t precision = kMaxNumberPrecision;
    // A star keeps the precision at 38, so NUMBER(*,2) becomes precision 38, scale 2.
    if (!t.punct("*")) {
        if (!t.integer(&precision)) return kOraMissingRightParen;
        if (precision < 1 || precision > kMaxNumberPrecision) return kOraPrecisionOutOfRange;
    }
    int64_t scale = 0;
    if (t.punct(",")) {
        if (!t.signed_integer(&scale)) return kOraMissingRightParen;
        if (scale < kMinNumberScale || scale > kMaxNumberScale) return kOraScaleOutOfRange;
    }
    if (!t.punct(")")) return kOraMissingRightParen;
    out->precision = static_cast<sb2>(precision);
    out->scale = static_cast<sb1>(scale);
    return 0;
}

// The caller passes the precision that holds without parentheses: 63 for REAL, 126 for FLOAT and
// DOUBLE PRECISION. The type code is that of NUMBER, and a nonzero precision with an unspecified
// scale is what tells the two apart.
int32_t float_type(TypeTokens& t, sb2 precision, ColumnType* out) {
    out->code = kOraNumber;
    out->data_size = kNumberDataSize;
    out->precision = precision;
    out->scale = kScaleUnspecified;
    if (t.punct("(")) {
        int64_t bits = 0;
        if (!t.integer(&bits)) return kOraMissingRightParen;
        if (bits < 1 || bits > kMaxFloatPrecision) return kOraFloatPrecisionOutOfRange;
        if (!t.punct(")")) return kOraMissingRightParen;
        out->precision = static_cast<sb2>(bits);
    }
    return 0;
}

// "(n)" after TIMESTAMP or SECOND, within 0 to 9.
int32_t optional_digits(TypeTokens& t, int64_t fallback, int64_t max, int64_t* out) {
    *out = fallback;
    // Without parentheses the fallback stands, so a plain TIMESTAMP gets 6 fraction digits.
    if (!t.punct("(")) return 0;
    if (!t.integer(out)) return kOraMissingRightParen;
    // No lower bound is tested, since integer() accepts unsigned digits only.
    if (*out > max) return kOraDatetimePrecisionOutOfRange;
    if (!t.punct(")")) return kOraMissingRightParen;
    return 0;
}

// The digits come before the zone words, as in TIMESTAMP(3) WITH LOCAL TIME ZONE, so they are read
// first and applied once the code is known.
int32_t timestamp_type_tokens(TypeTokens& t, ColumnType* out) {
    int64_t digits = 0;
    if (int32_t rc = optional_digits(t, kDefaultFractionDigits, kMaxFractionDigits, &digits)) return rc;
    ub2 code = kOraTimestamp;
    if (t.word("WITH")) {
        // LOCAL is optional, but once WITH has been read both TIME and ZONE must follow.
        bool local = t.word("LOCAL");
        if (!t.word("TIME") || !t.word("ZONE")) return kOraInvalidDatatype;
        code = local ? kOraTimestampLtz : kOraTimestampTz;
    }
    *out = timestamp_type(code, static_cast<sb1>(digits));
    return 0;
}

// The leading field's digits go to precision and the fraction digits of the seconds to scale.
// INTERVAL DAY(3) TO SECOND(2) gives 3 and 2; INTERVAL YEAR TO MONTH gives 2 and 0.
int32_t interval_type_tokens(TypeTokens& t, ColumnType* out) {
    int64_t leading = 0;
    int64_t digits = 0;
    if (t.word("YEAR")) {
        if (int32_t rc = optional_digits(t, kDefaultIntervalLeading, kMaxIntervalLeading, &leading)) return rc;
        if (!t.word("TO") || !t.word("MONTH")) return kOraInvalidDatatype;
        *out = interval_type(kOraIntervalYm, static_cast<sb2>(leading), 0);
        return 0;
    }
    if (t.word("DAY")) {
        if (int32_t rc = optional_digits(t, kDefaultIntervalLeading, kMaxIntervalLeading, &leading)) return rc;
        if (!t.word("TO") || !t.word("SECOND")) return kOraInvalidDatatype;
        if (int32_t rc = optional_digits(t, kDefaultFractionDigits, kMaxFractionDigits, &digits)) return rc;
        *out = interval_type(kOraIntervalDs, static_cast<sb2>(leading), static_cast<sb1>(digits));
        return 0;
    }
    return kOraInvalidDatatype;
}

// Unlike CHAR, RAW has no default length, so a missing parenthesis is an error. Length and
// data_size agree because RAW counts bytes.
int32_t raw_type(TypeTokens& t, const TypeContext& context, ColumnType* out) {
    out->code = kOraRaw;
    int64_t length = 0;
    if (!t.punct("(")) return kOraMissingLeftParen;
    if (!t.integer(&length)) return kOraMissingRightParen;
    if (!t.punct(")")) return kOraMissingRightParen;
    if (length == 0) return kOraZeroLengthColumn;
    int64_t max = context.extended_strings ? kMaxVarcharExtended : kMaxRawStandard;
    if (length > max) return kOraLengthTooLong;
    out->length = static_cast<ub4>(length);
    out->data_size = static_cast<ub2>(length);
    return 0;
}

// Precision, scale and length stay 0 and the character set stays implicit; callers set whatever
// differs.
ColumnType plain(ub2 code, ub2 size) {
    ColumnType type;
    type.code = code;
    type.data_size = size;
    return type;
}

// Words are tried in turn against the first token, and the first match settles the type. Clearing
// the output first keeps fields of an earlier result from leaking into types that set only a few.
int32_t parse_tokens(TypeTokens& t, const TypeContext& context, ColumnType* out) {
    *out = ColumnType{};
    if (t.word("VARCHAR2") || t.word("VARCHAR")) return character_type(t, kOraVarchar2, false, true, context, out);
    if (t.word("NVARCHAR2")) return character_type(t, kOraVarchar2, true, true, context, out);
    if (t.word("CHAR") || t.word("CHARACTER")) {
        // CHAR VARYING is another spelling of VARCHAR2, so it takes that type's limits and must
        // have a length.
        if (t.word("VARYING")) return character_type(t, kOraVarchar2, false, true, context, out);
        return character_type(t, kOraChar, false, false, context, out);
    }
    if (t.word("NCHAR")) {
        if (t.word("VARYING")) return character_type(t, kOraVarchar2, true, true, context, out);
        return character_type(t, kOraChar, true, false, context, out);
    }
    if (t.word("NUMBER") || t.word("NUMERIC") || t.word("DECIMAL") || t.word("DEC")) {
        // The cursor is already past the type word. It is looked up again at index 0, where each
        // parse starts, to tell NUMBER from its synonyms.
        bool decimal = !is_word(t.tokens[0], "NUMBER");
        int32_t rc = number_precision_scale(t, out);
        // DECIMAL and NUMERIC without a precision are integers.
        if (rc == 0 && decimal && out->scale == kScaleUnspecified) {
            out->precision = kIntegerPrecision;
            out->scale = 0;
        }
        return rc;
    }
    if (t.word("INTEGER") || t.word("INT") || t.word("SMALLINT")) {
        *out = plain(kOraNumber, kNumberDataSize);
        // plain() has left the scale at 0, so precision 38 completes the integer.
        out->precision = kIntegerPrecision;
        return 0;
    }
    if (t.word("FLOAT")) return float_type(t, kFloatDefaultPrecision, out);
    if (t.word("REAL")) return float_type(t, kRealPrecision, out);
    if (t.word("DOUBLE")) {
        if (!t.word("PRECISION")) return kOraInvalidDatatype;
        return float_type(t, kFloatDefaultPrecision, out);
    }
    if (t.word("BINARY_FLOAT")) {
        *out = plain(kOraBinaryFloat, 4);
        return 0;
    }
    if (t.word("BINARY_DOUBLE")) {
        *out = plain(kOraBinaryDouble, 8);
        return 0;
    }
    if (t.word("DATE")) {
        *out = date_type();
        return 0;
    }
    if (t.word("TIMESTAMP")) return timestamp_type_tokens(t, out);
    if (t.word("INTERVAL")) return interval_type_tokens(t, out);
    if (t.word("RAW")) return raw_type(t, context, out);
    // LONG RAW and LONG share their first word, so an optional RAW decides between them. Both
    // report a data size of 0.
    if (t.word("LONG")) {
        *out = t.word("RAW") ? plain(kOraLongRaw, 0) : plain(kOraLong, 0);
        return 0;
    }
    if (t.word("CLOB")) {
        *out = plain(kOraClob, kLobDataSize);
        return 0;
    }
    if (t.word("NCLOB")) {
        *out = plain(kOraClob, kLobDataSize);
        // NCLOB has the same type code as CLOB, and only the character-set form tells them apart.
        out->charset_form = SQLCS_NCHAR;
        return 0;
    }
    if (t.word("BLOB")) {
        *out = plain(kOraBlob, kLobDataSize);
        return 0;
    }
    if (t.word("ROWID") || t.word("UROWID")) {
        *out = rowid_type();
        return 0;
    }
    return kOraInvalidDatatype;
}

}  // namespace

// Text that can't be lexed, or has no tokens, leaves the output untouched; later failures may
// leave it half filled, so use it only when 0 is returned.
int32_t parse_column_type(std::string_view text, const TypeContext& context, ColumnType* out) {
    TypeTokens t;
    uint32_t bad = 0;
    if (!lex_sql(text, &t.tokens, &bad) || t.tokens.empty()) return kOraInvalidDatatype;
    int32_t rc = parse_tokens(t, context, out);
    // The text must be the type and nothing more: DATE(3) parses as DATE, leaves "(" behind and
    // fails here.
    if (rc == 0 && !t.at_end()) rc = kOraMissingRightParen;
    return rc;
}

// VARCHAR2, CHAR, LONG and CLOB have no case and fall to kText, as would an unknown code.
// TIMESTAMP WITH LOCAL TIME ZONE shares the class without a zone.
ValueClass value_class(ub2 code) {
    switch (code) {
        case kOraNumber: return ValueClass::kNumber;
        case kOraBinaryFloat: return ValueClass::kBinaryFloat;
        case kOraBinaryDouble: return ValueClass::kBinaryDouble;
        case kOraDate: return ValueClass::kDate;
        case kOraTimestamp:
        case kOraTimestampLtz: return ValueClass::kTimestamp;
        case kOraTimestampTz: return ValueClass::kTimestampTz;
        case kOraIntervalYm: return ValueClass::kIntervalYm;
        case kOraIntervalDs: return ValueClass::kIntervalDs;
        case kOraRaw:
        case kOraLongRaw:
        case kOraBlob: return ValueClass::kRaw;
        case kOraRowid: return ValueClass::kRowid;
        default: return ValueClass::kText;
    }
}

// Goes by class, not code, so a new code needs its case in value_class. Dates, timestamps and
// rowids are kept as text and use the default.
const char* storage_type(ub2 code) {
    switch (value_class(code)) {
        case ValueClass::kNumber: return "NUMERIC";
        case ValueClass::kBinaryFloat:
        case ValueClass::kBinaryDouble: return "REAL";
        case ValueClass::kIntervalYm:
        case ValueClass::kIntervalDs: return "INTEGER";
        case ValueClass::kRaw: return "BLOB";
        default: return "TEXT";
    }
}

// The scale must be set here: the 0 left by plain() would describe an integer column.
ColumnType number_type() {
    ColumnType type = plain(kOraNumber, kNumberDataSize);
    type.scale = kScaleUnspecified;
    return type;
}

// Semantics stay at bytes, so length and data_size start from the same count.
ColumnType varchar_type(ub4 bytes) {
    ColumnType type = plain(kOraVarchar2, static_cast<ub2>(bytes));
    type.length = bytes;
    return type;
}

ColumnType char_literal_type(ub4 bytes) {
    ColumnType type = plain(kOraChar, static_cast<ub2>(bytes));
    type.length = bytes;
    return type;
}

ColumnType date_type() { return plain(kOraDate, kDateDataSize); }

// Fraction digits go into scale and precision stays 0. Only the type with its own zone takes the
// larger size, 13 bytes against 11.
ColumnType timestamp_type(ub2 code, sb1 fraction_digits) {
    ColumnType type = plain(code, code == kOraTimestampTz ? kTimestampTzDataSize : kTimestampDataSize);
    type.scale = fraction_digits;
    return type;
}

ColumnType interval_type(ub2 code, sb2 leading, sb1 fraction_digits) {
    ColumnType type = plain(code, code == kOraIntervalYm ? kIntervalYmDataSize : kIntervalDsDataSize);
    type.precision = leading;
    type.scale = fraction_digits;
    return type;
}

ColumnType rowid_type() { return plain(kOraRowid, kRowidDataSize); }

// "code,length,size,precision,scale,charsem,form,singlebyte,label"
std::string encode_store_spec(const StoreSpec& spec) {
    const ColumnType& t = spec.type;
    std::string out;
    // The casts give the list a single element type. The order is the wire format and must match
    // the indexes in decode_store_spec: NUMBER(7,2) starts "2,0,22,7,2,".
    for (long long part : {static_cast<long long>(t.code), static_cast<long long>(t.length),
                           static_cast<long long>(t.data_size), static_cast<long long>(t.precision),
                           static_cast<long long>(t.scale), static_cast<long long>(t.char_semantics),
                           static_cast<long long>(t.charset_form), static_cast<long long>(spec.single_byte_server)}) {
        out += std::to_string(part);
        out += ',';
    }
    // The label comes last and unescaped, so it may contain commas itself.
    out += spec.column_label;
    return out;
}

// Needs eight commas, and returns false before touching the output when one is missing. A part
// that isn't a number reads as 0, because strtoll reports no error here.
bool decode_store_spec(std::string_view text, StoreSpec* out) {
    long long parts[8];
    size_t pos = 0;
    for (long long& part : parts) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) return false;
        // strtoll needs a terminated string, which a string_view doesn't promise, hence the copy.
        part = std::strtoll(std::string(text.substr(pos, comma - pos)).c_str(), nullptr, 10);
        pos = comma + 1;
    }
    ColumnType& t = out->type;
    t.code = static_cast<ub2>(parts[0]);
    t.length = static_cast<ub4>(parts[1]);
    t.data_size = static_cast<ub2>(parts[2]);
    t.precision = static_cast<sb2>(parts[3]);
    t.scale = static_cast<sb1>(parts[4]);
    t.char_semantics = parts[5] != 0;
    t.charset_form = static_cast<ub1>(parts[6]);
    out->single_byte_server = parts[7] != 0;
    // Everything after the eighth comma is the label, further commas included.
    out->column_label = std::string(text.substr(pos));
    return true;
}

}  // namespace zeloci
