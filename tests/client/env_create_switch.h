// Makes the OCI library's environment creation fail for the layer linked
// into this test (see env_create_switch.cpp).
#pragma once

void env_create_fails(bool on);
