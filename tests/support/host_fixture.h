// A test that runs against a live host stand-in. The test binary's own copy
// of the common routines is bound to the host, so tests may call host
// stubs (pools, messages) as a module would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/gate/driver/suite.h"
#include "platform/host/host.h"

class HostTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Creates the host from config (call once per test).
    void start_host();
    // Starts an engine on the live host; fails the test on a bad status.
    void start_engine(bool no_client = false);
    void end_engine();

    HostConfig config;
    Host* host = nullptr;
    SuiteEngine engine;
};

// Path of a file in the build's module directory.
std::string module_path(const std::string& file);
// A fresh private temporary directory, removed at process exit.
std::string make_temp_dir();
