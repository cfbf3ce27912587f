#include "tests/backends/backend_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/gate/driver/suite_connect.h"
#include "platform/gate/driver/suite_sql.h"
#include "tests/support/shell_run.h"
#include "tests/support/zeloci_admin.h"

namespace {

constexpr char kUser[] = "scott";
constexpr char kPassword[] = "Bk-7r2Qm9x";
std::string* g_dir = nullptr;

int lines_with(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace

std::string trimmed(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

const std::string& BackendTest::database_dir() { return *g_dir; }

SuiteProcedureLogin BackendTest::login() { return SuiteProcedureLogin{kUser, kPassword, "orcl"}; }

void BackendTest::SetUpTestSuite() {
    g_dir = new std::string(make_temp_dir());
    ASSERT_EQ(zeloci_init(*g_dir + "/db"), 0);
    ASSERT_EQ(zeloci_user(*g_dir + "/db", kUser, kPassword), 0);
    write_text_file(*g_dir + "/aliases", "ORCL default = " + *g_dir + "/db\n");
}

void BackendTest::TearDownTestSuite() {
    delete g_dir;
    g_dir = nullptr;
}

void BackendTest::SetUp() {
    clear_zeloci_knobs();
    setenv("ZELOCI_ALIASES", (*g_dir + "/aliases").c_str(), 1);
    journal_ = *g_dir + "/journal-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::remove(journal_.c_str());
    setenv("ZELOCI_JOURNAL", journal_.c_str(), 1);
    config.log.kind = HostSinkKind::kMemory;
    config.trace_sink.kind = HostSinkKind::kMemory;
    start_engine();
    library_ = new SuiteLibrary;
    Status s = suite_library_open(&engine, "BACKLIB",
                                  std::string("USER=") + kUser + " PASSWORD=" + kPassword + " PATH=orcl", library_);
    ASSERT_EQ(s, 0) << host_status_text(host, s);
}

void BackendTest::TearDown() {
    if (library_ != nullptr) {
        if (library_->request != nullptr && library_->request->connection != nullptr) suite_library_disconnect(library_);
        suite_library_free(library_);
        delete library_;
        library_ = nullptr;
    }
    HostTest::TearDown();
    unsetenv("ZELOCI_JOURNAL");
}

void BackendTest::sql(const std::string& text) {
    std::string message;
    ASSERT_EQ(suite_library_run_sql(library_, text, &message), 0) << text << ": " << message;
}

std::vector<std::string> BackendTest::journal_texts() const {
    return journal_statement_texts(journal_);
}

bool BackendTest::received(const std::string& text) const {
    std::vector<std::string> texts = journal_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void BackendTest::restart_with_only(const std::string& module_file) {
    const std::string dir = make_temp_dir();
    ASSERT_EQ(symlink(module_path(module_file).c_str(), (dir + "/" + module_file).c_str()), 0);
    BackendTest::TearDown();
    config.module_dir = dir;
    start_host();
}

int BackendTest::journal_calls(const std::string& function) const {
    std::istringstream lines(read_file(journal_));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        size_t first = line.find('\t');
        if (first == std::string::npos) continue;
        size_t second = line.find('\t', first + 1);
        if (line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1) == function)
            ++count;
    }
    return count;
}

std::string BackendTest::journal_dump() const {
    std::string out;
    for (const std::string& text : journal_texts()) out += text + "\n";
    return out;
}

SuiteReadResult BackendTest::read_back(const std::string& table) {
    SuiteReadResult result;
    Status s = suite_read_table(&engine, library_, table, "", &result);
    EXPECT_EQ(s, 0) << host_status_text(host, s);
    return result;
}

int BackendTest::log_lines_with(const std::string& text) const { return lines_with(host_log_lines(host), text); }
int BackendTest::trace_lines_with(const std::string& text) const { return lines_with(host_trace_lines(host), text); }

int32_t BackendTest::engine_references() const {
    const std::map<std::string, int32_t> loaded = host_loaded_modules(host);
    auto found = loaded.find("qbengine");
    return found == loaded.end() ? 0 : found->second;
}
