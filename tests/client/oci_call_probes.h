// Probes in front of OCIBreak and OCIStmtExecute of the layer linked into
// this test: a count of breaks, and a hook that runs before each execute
// (see oci_call_probes.cpp). Both calls always go on to the library.
#pragma once

#include <cstdint>

int64_t oci_break_count();
// Runs before every OCIStmtExecute while set; nullptr removes it.
void set_execute_hook(void (*hook)());
