// The suite side of a library connection: after the Libname options are
// parsed and defaulted (suite.h), ZELGATE's connect service opens the
// library's connection through orcon, or lets it share an open one; its
// disconnect service closes it through ordcon when the last library of the
// connection leaves. The library and table information lists come from
// orgtlin and yoeinfs.
#pragma once

#include <string>
#include <vector>

#include "platform/gate/driver/suite.h"

// Connects an assigned library (its DBMS error block gets its message
// buffer first). A note of the logon (success with information) is written
// to the host's log; the request's status field keeps it.
Status suite_library_connect(SuiteLibrary* library);
// Leaves the library's connection; ordcon runs when no other library uses
// it. A failed logoff keeps the connection for another try.
Status suite_library_disconnect(SuiteLibrary* library);
// parse_libname_options -> libname_option_defaults -> connect.
Status suite_library_open(SuiteEngine* engine, const std::string& name, const std::string& options_text,
                          SuiteLibrary* library);

// One information list as the suite shows it.
struct SuiteInfoItem {
    std::string label;
    std::string value;
};
struct SuiteInformation {
    std::string heading;
    std::vector<SuiteInfoItem> items;
};
// The library's list (orgtlin), released through the engine's free call-back.
Status suite_library_information(SuiteLibrary* library, SuiteInformation* information);
// The list of one table of the library (yoeinfs, released by yoeinfr).
Status suite_table_information(SuiteLibrary* library, const std::string& table_name, SuiteInformation* information);
