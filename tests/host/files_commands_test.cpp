// File references, disk files, pipes to a command's standard input, command
// runs and numbered settings of the host stand-in.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/host_calls.h"
#include "tests/host/host_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/shell_run.h"

namespace {

class FilesTest : public HostFixture {
protected:
    void SetUp() override {
        dir_ = make_temp_dir() + "/";
        start();
    }
    // Assigns a fresh reference; the host names it.
    std::string assign(const std::string& device8, const std::string& name) {
        char reference[8];
        std::memset(reference, ' ', sizeof reference);
        EXPECT_EQ(host_fileref_assign(reference, nullptr, device8.c_str(), name.data(),
                                      static_cast<int32_t>(name.size()), 0),
                  0);
        return std::string(reference, 8);
    }
    std::string dir_;
};

TEST_F(FilesTest, CommandLinesSplitByTheUsualQuotingRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a  b\tc", {"a", "b", "c"}},
        {"\"/opt/my dir/x\" y", {"/opt/my dir/x", "y"}},
        {"\"USERID=\\\"s/\\\"\\\"p\\\"\\\"\\\"\"", {"USERID=\"s/\"\"p\"\"\""}},
        {"K=\"'/w/a b.ctl'\"", {"K='/w/a b.ctl'"}},
        {"\"a\\\\\\\"b\"", {"a\\\"b"}},
        {"a\\b \"c\"\"d\"", {"a\\b", "c\"d"}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(host_split_command(c.line), c.args) << c.line;
}

TEST_F(FilesTest, DiskFilesTakeOneRecordAWriteAndReadBackByLines) {
    const std::string path = dir_ + "out.txt";
    const std::string ref = assign("DISK    ", path);
    EXPECT_EQ(ref.substr(0, 3), "#LN");
    HostFile* file = nullptr;
    const HostFileAttributes output{2, 2, 4};
    ASSERT_EQ(host_file_open(ref.c_str(), &output, &file), 0);
    EXPECT_EQ(host_file_info(file), 4);
    EXPECT_EQ(file->ops->write(file, "abcdef", 6), kStatusFileContinue) << "one record taken";
    EXPECT_EQ(file->ops->write(file, "ef\n\nlast", 3), 0);
    EXPECT_EQ(file->ops->write(file, "\nend", 4), 0);
    EXPECT_EQ(host_file_close(file), 0);
    EXPECT_EQ(read_file(path), "abcdef\n\nend");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const HostFileAttributes input{0x1011, 1, 1024};
    ASSERT_EQ(host_file_open(ref.c_str(), &input, &file), 0);
    char buffer[16];
    int32_t length = 0;
    std::vector<std::string> lines;
    Status s = 0;
    while ((s = file->ops->read(file, buffer, sizeof buffer, &length)) == 0) lines.emplace_back(buffer, length);
    EXPECT_EQ(s, kResultEndOfData);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdef", "", "end"}));
    EXPECT_EQ(host_file_close(file), 0);

    EXPECT_EQ(host_file_delete(ref.c_str()), 0);
    EXPECT_EQ(host_file_delete(ref.c_str()), kStatusFileDeleteFailed);
    EXPECT_EQ(host_file_delete("#LN99999"), kStatusFileNotAssigned);
}

TEST_F(FilesTest, APipeFeedsTheCommandAndItsCloseTellsHowItEnded) {
    struct Case {
        std::string script;
        Status close;
    };
    const std::string out = dir_ + "piped.txt";
    const Case cases[] = {
        {"cat > '" + out + "'", 0},
        {"cat > /dev/null; exit 2", kStatusPipeCommandWarnings},
        {"cat > /dev/null; exit 1", kStatusPipeCommandFailed},
    };
    for (const Case& c : cases) {
        const std::string script = dir_ + "reader.sh";
        std::ofstream(script) << "#!/bin/sh\n" << c.script << "\n";
        chmod(script.c_str(), 0700);
        const std::string ref = assign("PIPE    ", "\"" + script + "\" ignored");
        HostFile* file = nullptr;
        const HostFileAttributes output{2, 2, 8};
        ASSERT_EQ(host_file_open(ref.c_str(), &output, &file), 0);
        EXPECT_EQ(file->ops->write(file, "0123456789", 10), 0) << "a pipe takes the whole write";
        EXPECT_EQ(host_file_close(file), c.close) << c.script;
    }
    EXPECT_EQ(read_file(out), "0123456789");

    // A pipe whose reader has ended fails the write instead of ending the process.
    const std::string ref = assign("PIPE    ", "/bin/true");
    HostFile* file = nullptr;
    const HostFileAttributes output{2, 2, 8};
    ASSERT_EQ(host_file_open(ref.c_str(), &output, &file), 0);
    Status s = 0;
    std::string block(65536, 'x');
    for (int i = 0; i < 64 && s == 0; ++i) s = file->ops->write(file, block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(s, kStatusFileWriteFailed);
    EXPECT_EQ(host_file_close(file), 0);
}

TEST_F(FilesTest, CommandsRunWithoutAShellAndSettingsSwitchBits) {
    int32_t exit_code = -1;
    const std::string marker = dir_ + "ran; touch injected";
    EXPECT_EQ(host_os_command(("/usr/bin/touch \"" + marker + "\"").c_str(), 0, &exit_code, nullptr), 0);
    EXPECT_EQ(exit_code, 0);
    struct stat st {};
    EXPECT_EQ(stat(marker.c_str(), &st), 0) << "one argument, not two commands";
    const std::string exit3 = "/bin/sh -c \"exit 3\"";
    EXPECT_EQ(host_os_command(exit3.c_str(), -static_cast<int32_t>(exit3.size()), &exit_code, nullptr), 0);
    EXPECT_EQ(exit_code, 3);
    EXPECT_EQ(host_os_command((dir_ + "missing-program").c_str(), 0, &exit_code, nullptr), kStatusUnknownRequest);

    int32_t value = -1;
    EXPECT_EQ(host_setting_get(0x3044, 0, &value, 0, 0), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(host_setting_set(0x3044, 0x8000000, 1, 0), 0);
    EXPECT_EQ(host_setting_value(host, 0x3044), 0x8000000);
    EXPECT_EQ(host_setting_set(0x3044, 0x8000000, 0, 0), 0);
    EXPECT_EQ(host_setting_value(host, 0x3044), 0);
}

}  // namespace
