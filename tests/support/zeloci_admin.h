// Making embedded databases for tests with zeloci-admin, run without a
// shell; and the OCI library's knobs, which must not leak between tests.
#pragma once

#include <string>
#include <vector>

// Runs a program with an argument vector, `input` on its standard input;
// `output` (when given) receives its standard output. The exit status, or -1.
int run_program(const std::vector<std::string>& argv, const std::string& input, std::string* output = nullptr);

std::string zeloci_admin_path();
// Each returns the admin command's exit status.
int zeloci_init(const std::string& dir);
int zeloci_user(const std::string& dir, const std::string& name, const std::string& password);
int zeloci_external_user(const std::string& dir, const std::string& name, const std::string& os_user);
int zeloci_set(const std::string& dir, const std::string& key, const std::string& value);

void write_text_file(const std::string& path, const std::string& text);

// The embedded database the end-to-end suites share: DIR/db with the account
// SCOTT, the alias file DIR/aliases (ORCL, the default) and the owner-only
// options file DIR/lib that connects to it. False when a step failed.
bool make_scott_database(const std::string& dir, const std::string& password);

// The statement texts of a journal the OCI library wrote (ZELOCI_JOURNAL),
// in the order the database received them.
std::vector<std::string> journal_statement_texts(const std::string& path);

// Unsets every environment knob of the OCI library.
void clear_zeloci_knobs();
