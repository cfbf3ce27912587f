// The shape every module carries: the two exports and the constant
// ImageInformation record that the host reads by position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/host_kernel.h"

// Fixes the byte layout of the constant records a module hands to its host. mcn_main returns the
// address of kModuleImage, whose descriptor_list leads to its own descriptors array and from there
// to the ModuleDescriptor, while jwvercn1 copies out just the VersionRecord part.
// ZEL_DEFINE_MODULE_IMAGE fills the records by position, so the order of fields and the order of
// its initializers must change together. The static_asserts stop the build when a checked offset
// or size moves.
struct ModuleDescriptor {
    uint16_t zero0;          // 0
    uint16_t all_ones;       // 0xFFFF
    uint32_t word_400a;      // 0x400
    uint32_t word_400b;      // 0x400
    // The macro copies eight characters one by one, leaving out the literal's NUL. Code that reads
    // the name must use the length 8, as a search for a NUL would run on into zero14.
    char name[8];            // lower case, blank padded, no NUL
    uint32_t zero14;         // 0
    void* entry;             // the module's entry routine
    uint32_t kind;           // 1 or 2
    uint32_t word_25d3;      // 0x25D3
    uint32_t build_stamp;
    // Ends at 0x30, a multiple of 8, so the pointer that follows needs no hidden padding.
    uint32_t word_f;         // 0xF
    int32_t (*hook1)();      // returns 1
    void* hook2;             // the module's stub for vector 1 service 2
    int32_t (*hook3)();      // returns 1
    uint64_t word_3;         // 3
    // The macro stores 1.7976931348623157e308, the largest finite double.
    double largest_double;
};
static_assert(sizeof(ModuleDescriptor) == 88);
static_assert(offsetof(ModuleDescriptor, name) == 0x0C);
static_assert(offsetof(ModuleDescriptor, entry) == 0x18);
static_assert(offsetof(ModuleDescriptor, kind) == 0x20);
static_assert(offsetof(ModuleDescriptor, build_stamp) == 0x28);
static_assert(offsetof(ModuleDescriptor, hook1) == 0x30);
static_assert(offsetof(ModuleDescriptor, hook2) == 0x38);
static_assert(offsetof(ModuleDescriptor, hook3) == 0x40);
static_assert(offsetof(ModuleDescriptor, word_3) == 0x48);
static_assert(offsetof(ModuleDescriptor, largest_double) == 0x50);

// The descriptor is followed by eight zero bytes.
struct ModuleDescriptorBlock {
    ModuleDescriptor descriptor;
    // Brings the block from 88 to 96 bytes. It lies directly behind the descriptor because 88 is
    // already a multiple of 8.
    uint64_t trailing_zero;
};
static_assert(sizeof(ModuleDescriptorBlock) == 96);

struct VersionRecord {
    const char* release_with_date;  // 0
    const char* source_tree;        // 1
    const char* empty2;             // 2
    // The macro masks the epoch with 0xFFFFFFFF, so the upper half of this slot is zero.
    uint64_t build_time;            // 3: seconds since 1970 in the low 32 bits
    const char* oracle;             // 4: "oracle"
    // Joined from the build id, a hyphen and the module id, while suite_build_id holds the build
    // id alone. With the default build id and a module id "abc" this is "local-abc" and the other
    // is "local".
    const char* module_build_id;    // 5
    const char* dbi;                // 6: "dbi"
    const char* suite_build_id;     // 7
    const char* empty8;             // 8
    const char* version;            // 9: "version"
    const char* colons;             // 10: "::"
    const char* empty11;            // 11
    const char* hotfix;             // 12: "ZEL_VERSION_HOTFIX_NUMBER=" + 39 blanks
    const char* empty13;            // 13
    const char* reltag;             // 14: "RELTAG_IMAGE_DESCRIPTION=" + 40 blanks
    const char* platform;           // 15
    const char* build_time_text;    // 16
    // Slots 0 to 16 take 17 * 8 = 136 bytes, and these nine add 72 to reach the 208 that jwvercn1
    // copies.
    uint64_t zero[9];               // 17-25
};
static_assert(sizeof(VersionRecord) == 208);
static_assert(offsetof(VersionRecord, build_time) == 24);
// Every slot is eight bytes wide, so a slot number times 8 is its offset: slot 16 lies at byte
// 128.
static_assert(offsetof(VersionRecord, build_time_text) == 16 * 8);

struct ImageInformation {
    // The text has 22 characters, which leaves two NUL bytes before magic at 0x18.
    char header[24];                       // "ZEL_Image_Information=", NUL padded
    uint32_t magic;                        // 0xB0BDEBED
    uint32_t eight;                        // 8
    // Holds at most five characters and a NUL. A longer ZEL_RELEASE_SHORT does not compile, since
    // C++ rejects a string initializer that does not fit its array.
    char release_short[6];
    // The same limit applies here, with 19 characters and a NUL.
    char release_long[20];
    // __DATE__ is always 11 characters, so with its NUL it fills the array exactly.
    char build_date[12];                   // "Mmm dd yyyy" and a NUL
    // Carries the layout from 0x46 to 0x58, where the next pointer is aligned without padding from
    // the compiler.
    uint8_t zero46[18];
    // Points into the same object, so a byte copy of the image would still refer to the
    // descriptors array of kModuleImage.
    const ModuleDescriptor* const* descriptor_list;  // points at descriptors below
    const char* notice;
    char level[8];                         // "001"
    // The closing null lets a reader that walks descriptor_list stop without a count.
    const ModuleDescriptor* descriptors[2];  // the module's descriptor, then NULL
    VersionRecord version;
};
// The version record starts at 0x80, so the total is 128 + 208 = 336.
static_assert(sizeof(ImageInformation) == 336);
static_assert(offsetof(ImageInformation, magic) == 0x18);
static_assert(offsetof(ImageInformation, eight) == 0x1C);
static_assert(offsetof(ImageInformation, release_short) == 0x20);
static_assert(offsetof(ImageInformation, release_long) == 0x26);
static_assert(offsetof(ImageInformation, build_date) == 0x3A);
static_assert(offsetof(ImageInformation, zero46) == 0x46);
static_assert(offsetof(ImageInformation, descriptor_list) == 0x58);
static_assert(offsetof(ImageInformation, notice) == 0x60);
static_assert(offsetof(ImageInformation, level) == 0x68);
static_assert(offsetof(ImageInformation, descriptors) == 0x70);
static_assert(offsetof(ImageInformation, version) == 0x80);

constexpr uint32_t kImageMagic = 0xB0BDEBEDu;
constexpr uint32_t kModuleKindLibrary = 1;
constexpr uint32_t kModuleKindEngine = 2;

// Each module defines its image with ZEL_DEFINE_MODULE_IMAGE in one source.
extern const ImageInformation kModuleImage;

using McnMainFn = const ImageInformation* (*)(HostKernel* kernel, uint64_t module_value);
using JwVerFn = int32_t (*)(void* buffer);

extern "C" {
// C linkage keeps the plain symbol name, and default visibility exports it even when the module is
// built with hidden symbols. Both are needed for a lookup by name.
__attribute__((visibility("default"))) const ImageInformation* mcn_main(HostKernel* kernel, uint64_t module_value);
__attribute__((visibility("default"))) int32_t jwvercn1(void* buffer);
}

// Declared here because the macro takes its address for hook1 and hook3 in whichever source
// defines the image.
int32_t module_hook_returns_one();

inline constexpr char kVersionHotfixText[] = "ZEL_VERSION_HOTFIX_NUMBER=                                       ";
inline constexpr char kVersionReltagText[] = "RELTAG_IMAGE_DESCRIPTION=                                        ";
// The sizes count the NUL: 26 + 39 + 1 and 25 + 40 + 1 both give 66. A blank lost while editing
// either text stops the build.
static_assert(sizeof(kVersionHotfixText) == 66 && sizeof(kVersionReltagText) == 66);

// Build values come from the build system; defaults keep a bare compile working.
#ifndef ZEL_RELEASE_SHORT
#define ZEL_RELEASE_SHORT "V01"
#endif
#ifndef ZEL_RELEASE_LONG
// Must be a string literal, because the macro also joins it with a blank and __DATE__ to form
// release_with_date.
#define ZEL_RELEASE_LONG "V.01.01M0P0"
#endif
#ifndef ZEL_BUILD_EPOCH
// Set separately from ZEL_BUILD_TIME_TEXT, and nothing compares the two. A build that overrides
// one has to override the other to keep them in step, as the defaults are: 0 is the start of 1970.
#define ZEL_BUILD_EPOCH 0
#endif
#ifndef ZEL_BUILD_TIME_TEXT
#define ZEL_BUILD_TIME_TEXT "Thu Jan 1 00:00:00 UTC 1970"
#endif
#ifndef ZEL_SOURCE_TREE
#define ZEL_SOURCE_TREE "."
#endif
#ifndef ZEL_BUILD_ID
#define ZEL_BUILD_ID "local"
#endif
#ifndef ZEL_PLATFORM_CODE
#define ZEL_PLATFORM_CODE "lax"
#endif
#ifndef ZEL_BUILD_STAMP
#define ZEL_BUILD_STAMP 1u
#endif

// name8: eight characters, blank padded; kind: kModuleKind*.
#define ZEL_DEFINE_MODULE_IMAGE(name8, entry_routine, module_kind, module_id)                                     \
    static_assert(sizeof(name8) == 9, "module names are eight characters");                                    \
    static const ModuleDescriptorBlock kModuleDescriptorBlock = {                                               \
        {0, 0xFFFF, 0x400, 0x400, {name8[0], name8[1], name8[2], name8[3], name8[4], name8[5], name8[6], name8[7]}, \
         0, reinterpret_cast<void*>(entry_routine), module_kind, 0x25D3, ZEL_BUILD_STAMP, 0xF,                  \
         &module_hook_returns_one, reinterpret_cast<void*>(&host_module_hook), &module_hook_returns_one, 3,     \
         1.7976931348623157e308},                                                                               \
        0};                                                                                                     \
    const ImageInformation kModuleImage = {                                                                     \
        "ZEL_Image_Information=",                                                                               \
        kImageMagic,                                                                                            \
        8,                                                                                                      \
        ZEL_RELEASE_SHORT,                                                                                      \
        ZEL_RELEASE_LONG,                                                                                       \
        __DATE__,                                                                                               \
        {},                                                                                                     \
        kModuleImage.descriptors,                                                                               \
        "ZEL/BRIDGE to Oracle module " module_id ". Built from the project's own sources.",                     \
        "001",                                                                                                  \
        {&kModuleDescriptorBlock.descriptor, nullptr},                                                          \
        {ZEL_RELEASE_LONG " " __DATE__, ZEL_SOURCE_TREE, "", static_cast<uint64_t>(ZEL_BUILD_EPOCH) & 0xFFFFFFFFu, \
         "oracle", ZEL_BUILD_ID "-" module_id, "dbi", ZEL_BUILD_ID, "", "version", "::", "",                      \
         kVersionHotfixText, "", kVersionReltagText, ZEL_PLATFORM_CODE,                                         \
         ZEL_BUILD_TIME_TEXT, {}}}
