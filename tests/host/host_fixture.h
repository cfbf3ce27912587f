// A host for one test: configured in the test, created by start(), with
// the test binary's own module pointed at it so that the host-call stubs
// reach it the way a module's calls do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/host_calls.h"
#include "common/module_shape.h"
#include "platform/host/host.h"

class HostFixture : public ::testing::Test {
protected:
    void start() {
        host = host_create(config);
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(mcn_main(host_kernel(host), 0), &kModuleImage);
    }

    void TearDown() override {
        if (host != nullptr) host_destroy(host);
        host = nullptr;
        mcn_main(nullptr, 0);
    }

    HostKernel* kernel() { return host_kernel(host); }
    PlatformServices* platform() { return kernel()->platform; }

    bool log_has(const std::string& line) {
        for (const std::string& l : host_log_lines(host)) {
            if (l == line) return true;
        }
        return false;
    }

    HostConfig config;
    Host* host = nullptr;
};

// The 8-character blank-padded form of a module name.
inline std::string name8(const std::string& name) {
    std::string padded = name;
    padded.resize(8, ' ');
    return padded;
}
