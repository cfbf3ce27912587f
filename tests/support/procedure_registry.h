// The procedure registry of the OCI library that the client modules loaded,
// reached through the library itself, so that a test's routines run in the
// blocks the engine sends. The registry is cleared when the object goes.
#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/oci/zeloci_procedures.h"
#include "tests/support/host_fixture.h"

class ProcedureRegistry {
public:
    ProcedureRegistry() : library_(dlopen(module_path("libzeloci.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~ProcedureRegistry() {
        if (library_ == nullptr) return;
        if (auto clear = entry<void (*)()>("zeloci_procedures_clear")) clear();
        dlclose(library_);
    }
    ProcedureRegistry(const ProcedureRegistry&) = delete;
    ProcedureRegistry& operator=(const ProcedureRegistry&) = delete;

    bool define_routine(const char* name, ZelociProcedure routine) {
        auto define = entry<sword (*)(const char*, ZelociProcedure, void*)>("zeloci_procedure_define_routine");
        return define != nullptr && define(name, routine, nullptr) == OCI_SUCCESS;
    }

private:
    template <typename Fn>
    Fn entry(const char* name) {
        return library_ != nullptr ? reinterpret_cast<Fn>(dlsym(library_, name)) : nullptr;
    }
    void* library_;
};
