// Switches in front of OCI calls of the layer linked into this test, for
// faults the database cannot be made to produce (see oci_call_switches.cpp).
#pragma once

#include <cstdint>

// While set to a handle type, OCIHandleAlloc of that type fails with
// OCI_ERROR and makes nothing; 0 turns the switch off.
void handle_alloc_fails_for(uint32_t type);
// While set to a handle type, OCIHandleAlloc of that type makes the handle
// but answers OCI_SUCCESS_WITH_INFO; 0 turns the switch off.
void handle_alloc_informs_for(uint32_t type);
// While on, OCIDateTimeGetTime answers "invalid handle" and writes nothing.
void datetime_time_fails(bool on);
