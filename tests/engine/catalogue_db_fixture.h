// A database of two schemas for the member-list and catalogue queries:
// SCOTT with DEPT and EMP (keys, an index), the view EMP_V, the synonyms E
// and REMOTE_EMP (over the loopback link LNK) and the public synonym PUB_EMP;
// HR with JOBS and HIST (keys, a unique index), the view JOB_V and the
// synonym SCOTT_EMP. Libraries SCOTTLIB and HRLIB are connected as the two
// users; every test gets a fresh database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gate/driver/suite_catalogue.h"
#include "tests/engine/connection_fixture.h"

namespace catdb {

using conntest::hex;

class CatalogueDbTest : public conntest::ConnectionTest {
protected:
    void SetUp() override;

    // Connects a further library to the database as the user, with options.
    SuiteLibrary* connect(const std::string& name, const std::string& user, const std::string& password,
                          const std::string& options);
    void run(SuiteLibrary* library, const std::string& sql);
    // Sets the NUM_ROWS that the catalogue shows for OWNER.TABLE.
    void set_row_count(SuiteLibrary* library, const std::string& owner, const std::string& table, int64_t rows);

    SuiteLibrary* scott_ = nullptr;
    SuiteLibrary* hr_ = nullptr;
};

// Each row's values as texts (numbers without a fraction as integers,
// missing values as "<null>", character values without trailing blanks).
std::vector<std::vector<std::string>> texts(const SuiteReadResult& result);
std::vector<std::vector<std::string>> sorted(std::vector<std::vector<std::string>> rows);
std::vector<std::string> column_names(const SuiteReadResult& result);

}  // namespace catdb
