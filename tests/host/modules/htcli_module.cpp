// A small client-interface module for the host's tests: its entry
// registers an interface record (three host words, then function slots)
// the way the client-call modules do.
#include "common/host_calls.h"
#include "common/module_shape.h"

namespace {

constexpr int kSlots = 31;
constexpr int kSlotRelease = 1;
constexpr int kSlotAddFortyTwo = 5;

struct TestInterface {
    uint64_t host_words[3];
    void* slots[kSlots];
};

Status release_slot(void*, void* a2, void* a3, void* a4) {
    return host_interface_release(kCliInterfaceId, a2, a3, a4);
}

int32_t add_forty_two(int32_t value) { return value + 42; }

TestInterface g_interface = [] {
    TestInterface record{};
    record.slots[kSlotRelease] = reinterpret_cast<void*>(&release_slot);
    record.slots[kSlotAddFortyTwo] = reinterpret_cast<void*>(&add_forty_two);
    return record;
}();

Status htcli_entry(void*, void*, void*, void* token) {
    return host_interface_register(kCliInterfaceId, &g_interface, module_host_value(), token);
}

}  // namespace

ZEL_DEFINE_MODULE_IMAGE("htcli   ", &htcli_entry, kModuleKindLibrary, "htcli");
