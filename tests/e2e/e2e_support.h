// What the end-to-end tests of the write road share: the suite's column
// descriptions and values, and a library's SQL, read-back and release.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gate/driver/suite_connect.h"
#include "platform/gate/driver/suite_read.h"
#include "platform/gate/driver/suite_sql.h"
#include "platform/gate/driver/suite_write.h"
#include "platform/host/host.h"
#include "tests/support/shell_run.h"

// The suite's character field without its trailing blanks.
inline std::string trimmed(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

inline SuiteNewColumn column(const std::string& name, uint8_t kind, int32_t length, const std::string& format,
                             int32_t width, int32_t decimals = 0) {
    SuiteNewColumn c;
    c.name = name;
    c.kind = kind;
    c.length = length;
    c.format = format;
    c.format_width = width;
    c.format_decimals = decimals;
    return c;
}
inline SuiteValue number(double v) {
    SuiteValue value;
    value.number = v;
    return value;
}
inline SuiteValue missing() {
    SuiteValue value;
    value.missing = true;
    return value;
}
inline SuiteValue text(const std::string& t) {
    SuiteValue value;
    value.text = t;
    return value;
}

// Disconnects and frees the library, when there is one.
inline void release_library(SuiteLibrary** library) {
    if (*library == nullptr) return;
    if ((*library)->request != nullptr && (*library)->request->connection != nullptr) suite_library_disconnect(*library);
    suite_library_free(*library);
    delete *library;
    *library = nullptr;
}
inline void run_library_sql(SuiteLibrary* library, const std::string& text) {
    std::string message;
    EXPECT_EQ(suite_library_run_sql(library, text, &message), 0) << text << ": " << message;
}
// The table's rows through the read road.
inline std::vector<SuiteRow> read_table(Host* host, SuiteEngine* engine, SuiteLibrary* library,
                                        const std::string& name) {
    SuiteReadResult result;
    Status s = suite_read_table(engine, library, name, "", &result);
    EXPECT_EQ(s, 0) << host_status_text(host, s);
    return result.rows;
}
