// Every deliverable carries the module shape: exactly two exports, the
// ImageInformation record the host reads by position, and a version query
// that copies exactly 208 bytes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/module_shape.h"
#include "tests/support/host_fixture.h"

namespace {

// Loads the built modules and checks them from outside, first through their dynamic symbol tables
// and then by calling their two entries. One table of file, name and kind drives both tests, so a
// module is covered once it has a row there. The second test goes from mcn_main to the image
// record, from there to its single descriptor, and finally lets the version entry copy into a
// marked buffer. The module is closed only after the last read through the image pointer.
struct Deliverable {
    const char* file;
    const char* name8;
    uint32_t kind;
};
// name8 is padded with blanks to eight characters, as in "qbcli11 ", because the descriptor's name
// is compared over exactly eight.
const Deliverable kDeliverables[] = {
    {"qbengine.so", "qbengine", 2}, {"qbcli11.so", "qbcli11 ", 1}, {"qbcli12.so", "qbcli12 ", 1},
    {"qbdescrb.so", "qbdescrb", 1}, {"qbtblldr.so", "qbtblldr", 2},
};

std::set<std::string> exported_symbols(const std::string& path) {
    std::set<std::string> out;
    // Errors from nm are discarded; a file it cannot read gives an empty set, which then fails the
    // comparison with the two names.
    std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        // nm puts the name last on the line, after address and type, so the text behind the last
        // blank is the symbol.
        size_t blank = s.rfind(' ');
        out.insert(blank == std::string::npos ? s : s.substr(blank + 1));
    }
    pclose(p);
    return out;
}

TEST(ModuleShape, EachDeliverableExportsExactlyTheTwoEntries) {
    for (const Deliverable& d : kDeliverables) {
        std::set<std::string> symbols = exported_symbols(module_path(d.file));
        EXPECT_EQ(symbols, (std::set<std::string>{"jwvercn1", "mcn_main"})) << d.file;
    }
}

TEST(ModuleShape, ImageInformationAndVersionRecord) {
    for (const Deliverable& d : kDeliverables) {
        // RTLD_NOW makes an unresolved function fail here instead of at a later call; RTLD_LOCAL
        // keeps the equally named entries of the modules apart.
        void* handle = dlopen(module_path(d.file).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto main_fn = reinterpret_cast<McnMainFn>(dlsym(handle, "mcn_main"));
        auto version_fn = reinterpret_cast<JwVerFn>(dlsym(handle, "jwvercn1"));
        ASSERT_NE(main_fn, nullptr);
        ASSERT_NE(version_fn, nullptr);
        HostKernel kernel{};
        const ImageInformation* image = main_fn(&kernel, 7);
        ASSERT_NE(image, nullptr);

        EXPECT_STREQ(image->header, "ZEL_Image_Information=") << d.file;
        EXPECT_EQ(image->magic, 0xB0BDEBEDu);
        EXPECT_EQ(image->eight, 8u);
        EXPECT_EQ(std::strlen(image->build_date), 11u);
        // The list pointer must lead back into the same record, 0x70 bytes from its start.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(image->descriptor_list),
                  reinterpret_cast<const uint8_t*>(image) + 0x70);
        EXPECT_STREQ(image->level, "001");
        ASSERT_NE(image->descriptors[0], nullptr);
        EXPECT_EQ(image->descriptors[1], nullptr) << "exactly one descriptor";
        const ModuleDescriptor* m = image->descriptors[0];
        EXPECT_EQ(std::string(m->name, 8), d.name8) << d.file;
        EXPECT_EQ(m->kind, d.kind) << d.file;
        EXPECT_EQ(m->all_ones, 0xFFFF);
        EXPECT_EQ(m->word_25d3, 0x25D3u);
        EXPECT_EQ(m->word_3, 3u);
        uint64_t bits;
        // Copying the bytes allows an exact comparison of the bit pattern, which is that of the
        // largest finite double.
        std::memcpy(&bits, &m->largest_double, 8);
        EXPECT_EQ(bits, 0x7FEFFFFFFFFFFFFFull);
        EXPECT_EQ(m->hook1(), 1);
        EXPECT_EQ(m->hook3(), 1);
        EXPECT_NE(m->entry, nullptr);
        EXPECT_EQ(*(reinterpret_cast<const uint64_t*>(m + 1)), 0u) << "eight zero bytes follow the descriptor";
        EXPECT_STREQ(image->version.oracle, "oracle");
        EXPECT_STREQ(image->version.dbi, "dbi");
        EXPECT_EQ(std::strlen(image->version.hotfix), 65u);
        EXPECT_EQ(std::strlen(image->version.reltag), 65u);
        EXPECT_EQ(image->version.build_time >> 32, 0u);

        uint8_t buffer[256];
        // 0xAB marks untouched bytes: the first 208 must match the record and the remaining 48
        // must still hold the mark.
        std::memset(buffer, 0xAB, sizeof buffer);
        EXPECT_EQ(version_fn(buffer), 0);
        EXPECT_EQ(std::memcmp(buffer, &image->version, 208), 0);
        for (size_t i = 208; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " of " << d.file;
        dlclose(handle);
    }
}

}  // namespace
