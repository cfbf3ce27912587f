// The options of a command that needs a library, standing after its name:
//   --libname "OPTIONS"    the Libname options as a user writes them
//   --libname-file FILE    the same read from a file (for options that hold a
//                          password: nothing then shows on a command line)
//   --login-file FILE      answers of the login window, one per line:
//                          USER<TAB>PASSWORD<TAB>PATH, or the word cancel
#pragma once

#include <string>

#include "tools/zelrun/zelrun.h"

// The library name zelrun assigns.
constexpr char kZelrunLibraryName[] = "ORALIB";

// Takes the options above out of ctx.args (the login answers go into
// ctx.login_script). False with a message in *error on misuse or when a
// file cannot be read; exactly one of --libname and --libname-file is needed.
bool zelrun_take_library_options(ZelrunContext& ctx, std::string* options, std::string* error);
