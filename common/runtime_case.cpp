// UTF-16 case mapping (Unicode simple case mapping) and the case-insensitive
// UTF-16 compare.
//
// The data is a list of runs (upper-case units first..last, every stride-th,
// whose lower case is unit + delta) and two lists of one-way pairs (a mapping
// that does not hold in the other direction, such as DOTLESS I -> I). From
// these, two 32-bit delta tables, one per direction, are built at compile
// time: a block of 256 deltas for each 256-unit page that has a mapping, one
// shared zero block for the rest. Units above 127 go to the platform's case
// service when a platform is present, as it knows the host's full tables.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "common/host_calls.h"
#include "common/runtime.h"

namespace {

struct CaseRun {
    char16_t first;
    char16_t last;
    int32_t delta;   // lower case minus upper case
    int32_t stride;  // 1: every unit; 2: every other unit (upper/lower pairs)
};

struct CasePair {
    char16_t from;
    char16_t to;
};

constexpr CaseRun kCaseRuns[] = {
    // Basic Latin, Latin-1 Supplement
    {0x0041, 0x005A, 32, 1},
    {0x00C0, 0x00D6, 32, 1},
    {0x00D8, 0x00DE, 32, 1},
    // Latin Extended-A
    {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2},
    // Latin Extended-B
    {0x0181, 0x0181, 210, 1},
    {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1},
    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1},
    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1},
    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1},
    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1},
    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},
    {0x01C7, 0x01C7, 2, 1},
    {0x01CA, 0x01CA, 2, 1},
    {0x01CD, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},
    {0x01F1, 0x01F1, 2, 1},
    {0x01F4, 0x01F4, 1, 1},
    {0x01F6, 0x01F6, -97, 1},
    {0x01F7, 0x01F7, -56, 1},
    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},
    {0x0222, 0x0232, 1, 2},
    {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1},
    {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},
    {0x0246, 0x024E, 1, 2},
    // Greek
    {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1},
    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},
    {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},
    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1},
    {0x03FD, 0x03FF, -130, 1},
    // Cyrillic and Cyrillic Supplement
    {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},
    // Armenian
    {0x0531, 0x0556, 48, 1},
    // Georgian
    {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},
    {0x10CD, 0x10CD, 7264, 1},
    // Latin Extended Additional
    {0x1E00, 0x1E94, 1, 2},
    {0x1EA0, 0x1EFE, 1, 2},
    // Roman numerals, circled letters, full-width letters
    {0x2160, 0x216F, 16, 1},
    {0x24B6, 0x24CF, 26, 1},
    {0xFF21, 0xFF3A, 32, 1},
};

// Lower-case mappings whose lower-case unit maps back elsewhere.
constexpr CasePair kLowerOnly[] = {
    {0x0130, 0x0069},  // I WITH DOT ABOVE -> i
    {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC}, {0x01F2, 0x01F3},  // title-case digraphs
    {0x03F4, 0x03B8},  // CAPITAL THETA SYMBOL
    {0x1E9E, 0x00DF},  // CAPITAL SHARP S
    {0x2126, 0x03C9},  // OHM SIGN
    {0x212A, 0x006B},  // KELVIN SIGN
    {0x212B, 0x00E5},  // ANGSTROM SIGN
};

// Upper-case mappings whose upper-case unit maps back elsewhere.
constexpr CasePair kUpperOnly[] = {
    {0x00B5, 0x039C},  // MICRO SIGN
    {0x0131, 0x0049},  // DOTLESS I
    {0x017F, 0x0053},  // LONG S
    {0x01C5, 0x01C4}, {0x01C8, 0x01C7}, {0x01CB, 0x01CA}, {0x01F2, 0x01F1},  // title-case digraphs
    {0x03C2, 0x03A3},  // FINAL SIGMA
    {0x03D0, 0x0392}, {0x03D1, 0x0398}, {0x03D5, 0x03A6}, {0x03D6, 0x03A0},  // Greek symbols
    {0x03F0, 0x039A}, {0x03F1, 0x03A1}, {0x03F5, 0x0395},
    {0x1E9B, 0x1E60},  // LONG S WITH DOT ABOVE
    {0x1FBE, 0x0399},  // PROSGEGRAMMENI
};

// ---------------------------------------------------------------------------
// Compile-time construction of the two delta tables.
// ---------------------------------------------------------------------------
constexpr int32_t kPageUnits = 256;
constexpr int32_t kPages = 65536 / kPageUnits;
constexpr int32_t kPageShift = 8;

// A source rule of one direction: units first..last (every stride-th) map to
// unit + delta.
struct CaseRule {
    int32_t first;
    int32_t last;
    int32_t delta;
    int32_t stride;
};

constexpr size_t kMaxRules = std::size(kCaseRuns) + std::max(std::size(kLowerOnly), std::size(kUpperOnly));

struct CaseRules {
    std::array<CaseRule, kMaxRules> rule{};
    size_t count = 0;
};

constexpr CaseRules direction_rules(bool to_upper) {
    CaseRules rules;
    for (const CaseRun& run : kCaseRuns) {
        rules.rule[rules.count++] = to_upper ? CaseRule{run.first + run.delta, run.last + run.delta, -run.delta, run.stride}
                                             : CaseRule{run.first, run.last, run.delta, run.stride};
    }
    auto add_pairs = [&rules](const auto& pairs) {
        for (const CasePair& pair : pairs) rules.rule[rules.count++] = CaseRule{pair.from, pair.from, pair.to - pair.from, 1};
    };
    if (to_upper) {
        add_pairs(kUpperOnly);
    } else {
        add_pairs(kLowerOnly);
    }
    return rules;
}

constexpr bool rule_covers(const CaseRule& rule, int32_t unit) {
    return unit >= rule.first && unit <= rule.last && (unit - rule.first) % rule.stride == 0;
}

// True when no unit is mapped by two rules of one direction.
constexpr bool rules_disjoint(const CaseRules& rules) {
    for (size_t i = 0; i < rules.count; ++i) {
        for (size_t j = i + 1; j < rules.count; ++j) {
            const int32_t from = std::max(rules.rule[i].first, rules.rule[j].first);
            const int32_t to = std::min(rules.rule[i].last, rules.rule[j].last);
            for (int32_t unit = from; unit <= to; ++unit) {
                if (rule_covers(rules.rule[i], unit) && rule_covers(rules.rule[j], unit)) return false;
            }
        }
    }
    return true;
}

constexpr bool rules_in_range(const CaseRules& rules) {
    for (size_t i = 0; i < rules.count; ++i) {
        if (rules.rule[i].first < 0 || rules.rule[i].last > 0xFFFF) return false;
    }
    return true;
}

constexpr int32_t rule_delta(const CaseRules& rules, int32_t unit) {
    for (size_t i = 0; i < rules.count; ++i) {
        if (rule_covers(rules.rule[i], unit)) return rules.rule[i].delta;
    }
    return 0;
}

constexpr bool page_touched(const CaseRules& rules, int32_t page) {
    const int32_t first = page << kPageShift;
    const int32_t last = first + kPageUnits - 1;
    for (size_t i = 0; i < rules.count; ++i) {
        if (rules.rule[i].first <= last && rules.rule[i].last >= first) return true;
    }
    return false;
}

constexpr size_t touched_pages(const CaseRules& rules) {
    size_t count = 0;
    for (int32_t page = 0; page < kPages; ++page) count += page_touched(rules, page) ? 1 : 0;
    return count;
}

template <size_t Blocks>
struct CaseDeltaTable {
    std::array<uint8_t, kPages> block_of_page{};                  // 0: the zero block
    std::array<std::array<int32_t, kPageUnits>, Blocks> blocks{};
};

template <bool ToUpper>
constexpr auto build_delta_table() {
    constexpr CaseRules kRules = direction_rules(ToUpper);
    static_assert(rules_in_range(kRules), "case rules leave the UTF-16 range");
    static_assert(rules_disjoint(kRules), "a unit is mapped twice in one direction");
    constexpr size_t kBlocks = touched_pages(kRules) + 1;
    static_assert(kBlocks <= 256, "block index is one byte");
    CaseDeltaTable<kBlocks> table;
    size_t next = 1;
    for (int32_t page = 0; page < kPages; ++page) {
        if (!page_touched(kRules, page)) continue;
        table.block_of_page[page] = static_cast<uint8_t>(next);
        for (int32_t unit = 0; unit < kPageUnits; ++unit) {
            table.blocks[next][unit] = rule_delta(kRules, (page << kPageShift) + unit);
        }
        ++next;
    }
    return table;
}

constexpr auto kToLowerDeltas = build_delta_table<false>();
constexpr auto kToUpperDeltas = build_delta_table<true>();

template <typename Table>
constexpr char16_t apply_delta(const Table& table, char16_t unit) {
    const int32_t delta = table.blocks[table.block_of_page[unit >> kPageShift]][unit & (kPageUnits - 1)];
    return static_cast<char16_t>(unit + delta);
}

// ASCII, the common case, through small direct tables.
constexpr int32_t kAsciiUnits = 128;
template <bool ToUpper>
constexpr std::array<char16_t, kAsciiUnits> ascii_table() {
    std::array<char16_t, kAsciiUnits> table{};
    for (int32_t i = 0; i < kAsciiUnits; ++i) {
        table[i] = ToUpper ? apply_delta(kToUpperDeltas, static_cast<char16_t>(i))
                           : apply_delta(kToLowerDeltas, static_cast<char16_t>(i));
    }
    return table;
}
constexpr auto kAsciiLower = ascii_table<false>();
constexpr auto kAsciiUpper = ascii_table<true>();

static_assert(kAsciiLower['A'] == u'a' && kAsciiLower['a'] == u'a' && kAsciiUpper['z'] == u'Z');
static_assert(apply_delta(kToUpperDeltas, 0x00FF) == 0x0178 && apply_delta(kToLowerDeltas, 0x0178) == 0x00FF);

constexpr int32_t kMapToLower = 0;
constexpr int32_t kMapToUpper = 1;

// Maps one unit, sending units above 127 to the platform when present.
char16_t map_unit(char16_t unit, bool to_upper) {
    if (unit < kAsciiUnits) return to_upper ? kAsciiUpper[unit] : kAsciiLower[unit];
    PlatformServices* platform = module_platform();
    if (platform != nullptr && platform->ops != nullptr && platform->ops->map_case != nullptr) {
        return platform->ops->map_case(platform, unit, to_upper ? kMapToUpper : kMapToLower);
    }
    return to_upper ? apply_delta(kToUpperDeltas, unit) : apply_delta(kToLowerDeltas, unit);
}

}  // namespace

char16_t utf16_simple_lower(char16_t unit) { return map_unit(unit, false); }

char16_t utf16_simple_upper(char16_t unit) { return map_unit(unit, true); }

void utf16_lower_in_place(char16_t* text, int64_t count) {
    if (text == nullptr) return;
    for (int64_t i = 0; i < count; ++i) text[i] = map_unit(text[i], false);
}

void utf16_upper_in_place(char16_t* text, int64_t count) {
    if (text == nullptr) return;
    for (int64_t i = 0; i < count; ++i) text[i] = map_unit(text[i], true);
}

void utf16_lower_by_delta(char16_t* text, int64_t count) {
    if (text == nullptr) return;
    for (int64_t i = 0; i < count; ++i) text[i] = apply_delta(kToLowerDeltas, text[i]);
}

void utf16_upper_by_delta(char16_t* text, int64_t count) {
    if (text == nullptr) return;
    for (int64_t i = 0; i < count; ++i) text[i] = apply_delta(kToUpperDeltas, text[i]);
}

int32_t utf16_equal_nocase(const char16_t* a, const char16_t* b, int64_t count) {
    if (count <= 0) return 1;
    if (a == nullptr || b == nullptr) return 0;
    for (int64_t i = 0; i < count; ++i) {
        if (a[i] != b[i] && map_unit(a[i], false) != map_unit(b[i], false)) return 0;
    }
    return 1;
}

int32_t compare_padded_w_nocase(const char16_t* a, int64_t la, const char16_t* b, int64_t lb) {
    constexpr int32_t kCaseOnly = 1;
    constexpr int32_t kDiffers = 2;
    la = a == nullptr ? 0 : std::max<int64_t>(la, 0);
    lb = b == nullptr ? 0 : std::max<int64_t>(lb, 0);
    const int64_t common = std::min(la, lb);
    int32_t remembered = 0;
    for (int64_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (remembered == 0) remembered = a[i] < b[i] ? -kCaseOnly : kCaseOnly;
        const char16_t ma = map_unit(a[i], false);
        const char16_t mb = map_unit(b[i], false);
        if (ma != mb) return ma < mb ? -kDiffers : kDiffers;
    }
    for (int64_t i = common; i < lb; ++i) {
        if (b[i] != kPadBlankUnit) return -kDiffers;
    }
    for (int64_t i = common; i < la; ++i) {
        if (a[i] != kPadBlankUnit) return kDiffers;
    }
    return remembered;
}
