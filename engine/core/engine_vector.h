// The EngineVector: 806 eight-byte slots exchanged with ZELGATE and the back
// ends by slot number. Slot k lies at byte 8k; the EngineHandle is the
// address of slot 11, so a holder of the handle reaches slot k at
// handle + 8k - 88.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/status.h"

constexpr int kEngineVectorSlots = 806;
constexpr size_t kEngineVectorBytes = kEngineVectorSlots * 8;
// Fixes the size that both sides of the exchange rely on: 806 * 8 = 6448 bytes. Changing the slot
// count breaks the build here.
static_assert(kEngineVectorBytes == 6448);
constexpr int kEngineHandleSlot = 11;

using EngineHandle = void*;

// Filled for the loader of the engine: three outputs and a status word that also serves as input,
// so the caller must set it before the call.
struct EngineLoadRequest {
    void** out_slot17;       // pointer to slot 17
    void* out_vector;        // the EngineVector
    EngineHandle out_handle; // the EngineHandle
    int32_t* status_word;    // -1 on entry asks for an engine without a client layer
};
// Four 8-byte pointers, so the layout assumes a 64-bit platform.
static_assert(sizeof(EngineLoadRequest) == 32);
constexpr int32_t kEngineRequestNoClient = -1;

// Engine data slots.
constexpr int kSlotEngineGlobals = 12;
constexpr int kSlotEngineModuleName = 13;
constexpr int kSlotRequestOutput = 17;
constexpr int kSlotVectorAddress = 211;
constexpr int kSlotZero212 = 212;
constexpr int kSlotZero213 = 213;
constexpr int kSlotEnginePool = 214;
constexpr int kSlotGateModule = 664;
constexpr int kSlotEngineFlags = 665;
constexpr int kSlotSqlStatementCounter = 674;

// 88 = 8 * 11, so the tag lies at the very address that the EngineHandle holds.
constexpr size_t kEngineTagOffset = 88;
// The 16 name bytes end at 132, where the length word begins. Together they fill bytes 116 to 135,
// which overlap slots 14 to 16 and stop just before slot 17 at byte 136. Those slot numbers must
// not be used for anything else.
constexpr size_t kEngineNameOffset = 116;
constexpr size_t kEngineNameLengthOffset = 132;

// Engine flag word (low 32 bits of slot 665).
constexpr uint32_t kEngineFlagConnectionLocking = 0x40;
// orinit tests this bit to stop before it builds the EngineGlobals.
constexpr uint32_t kEngineFlagNoClientLayer = 0x800;

// Capability header fields that the entry itself sets.
constexpr size_t kCapabilityField34 = 0x34;
constexpr size_t kCapabilityField48 = 0x48;

// Engine call-back slots.
constexpr int kSlotYheterm = 19;
constexpr int kSlotConnectionInfo = 32;
constexpr int kSlotYoeinfs = 150;
constexpr int kSlotYoeinfr = 151;
constexpr int kSlotOrcvdat = 372;
constexpr int kSlotOrcvtim = 373;
constexpr int kSlotOrcvdtm = 374;
constexpr int kSlotOrcvnam = 375;
constexpr int kSlotOrtgnam = 376;
constexpr int kSlotOrcvchr = 377;
constexpr int kSlotOrcvdbl = 379;
constexpr int kSlotOrcvdin = 380;
constexpr int kSlotOrcvtin = 381;
constexpr int kSlotOrcvdtn = 382;
constexpr int kSlotParseLibnameOptions = 526;
constexpr int kSlotOrdspar = 527;
// As an example of the addressing, slot 528 lies at byte 4224 of the vector, which is handle +
// 4136.
constexpr int kSlotOrinit = 528;
constexpr int kSlotOrterm = 529;
constexpr int kSlotOrcon = 530;
constexpr int kSlotOrdcon = 531;
constexpr int kSlotOrrlbk = 533;
constexpr int kSlotOrexec = 534;
constexpr int kSlotOrv6vw = 536;
constexpr int kSlotOrdesc = 537;
constexpr int kSlotOrgbfi = 538;
constexpr int kSlotSelectExecute = 539;
constexpr int kSlotFetchNextRow = 540;
constexpr int kSlotEndRead = 541;
constexpr int kSlotOrgbft = 542;
constexpr int kSlotGetConnectionPath = 547;
constexpr int kSlotOroload = 548;
constexpr int kSlotInsertRow = 549;
constexpr int kSlotUpdateRow = 550;
constexpr int kSlotOrdel = 551;
constexpr int kSlotOrforc = 552;
constexpr int kSlotOrcolnm = 553;
constexpr int kSlotOrovar = 554;
constexpr int kSlotOrdxset = 555;
constexpr int kSlotOrdesci = 556;
constexpr int kSlotOropen = 557;
constexpr int kSlotOrclose = 558;
constexpr int kSlotOrqidx = 559;
constexpr int kSlotOrfmidx = 560;
constexpr int kSlotAppendTableReference = 561;
constexpr int kSlotOrqmem = 562;
constexpr int kSlotOrqall = 563;
constexpr int kSlotOrqsub = 564;
constexpr int kSlotOrqany = 565;
constexpr int kSlotOrdesct = 567;
constexpr int kSlotOrgtlin = 570;
constexpr int kSlotEngineFree = 571;
constexpr int kSlotOrdelm = 572;
constexpr int kSlotNoop573 = 573;
constexpr int kSlotOrnvar = 574;
constexpr int kSlotOrdtfmt = 575;
constexpr int kSlotAcdataFormatName = 576;
constexpr int kSlotStreamReadBlock = 577;
constexpr int kSlotOr6ivar = 578;
constexpr int kSlotNoop579 = 579;
constexpr int kSlotOrqacol = 580;
constexpr int kSlotOrqacls = 581;
constexpr int kSlotDatasetOptionDefaults = 585;
constexpr int kSlotLibnameOptionDefaults = 584;
constexpr int kSlotOrdesca = 586;
constexpr int kSlotOrprep = 587;
constexpr int kSlotOrv6fmt = 588;
constexpr int kSlotOrissel = 589;
constexpr int kSlotOrcolnm2 = 591;
constexpr int kSlotAcdataColumnName = 592;
constexpr int kSlotOrdjnam = 593;
constexpr int kSlotOrdjdat = 594;
constexpr int kSlotOrdjtim = 595;
constexpr int kSlotOrdjdtm = 596;
constexpr int kSlotNoop597 = 597;
constexpr int kSlotConnectionMatches = 598;
constexpr int kSlotOrclnam = 599;
constexpr int kSlotOrdjqtb = 600;
constexpr int kSlotOrropen = 601;
constexpr int kSlotOrptcon = 602;
constexpr int kSlotTableExists = 603;
constexpr int kSlotOrqnobs = 604;
constexpr int kSlotOrnobs = 605;
constexpr int kSlotOripfnc = 606;
constexpr int kSlotXotPrepare = 607;
constexpr int kSlotOryotopn = 608;
constexpr int kSlotXotClose = 609;
constexpr int kSlotXotFree = 610;
constexpr int kSlotOryoeinf = 611;
constexpr int kSlotOrgtkey = 612;
constexpr int kSlotXotPartitionPlan = 616;
constexpr int kSlotOrrnmm = 617;
constexpr int kSlotCreateTableWords = 619;
constexpr int kSlotOrdjdin = 620;
constexpr int kSlotOrdjtin = 621;
constexpr int kSlotOrdjdtn = 622;
constexpr int kSlotOrqsub2 = 623;
constexpr int kSlotOrdjdso = 624;
constexpr int kSlotOrdjlno = 625;
constexpr int kSlotOrsytxck = 627;
constexpr int kSlotOptcopyOpsInit = 628;
constexpr int kSlotFixedCapabilityAnswer = 629;
constexpr int kSlotXotConnectExecute = 654;

// Raw access to the vector by slot number.
inline uint8_t* engine_vector_base(EngineHandle handle) { return static_cast<uint8_t*>(handle) - 8 * kEngineHandleSlot; }
// The inverse of engine_vector_base: it turns the start of the vector into the handle that all the
// accessors below expect.
inline EngineHandle engine_handle_of(void* vector) { return static_cast<uint8_t*>(vector) + 8 * kEngineHandleSlot; }

// Copies the eight bytes with memcpy, which avoids alignment and aliasing trouble in a vector that
// holds mixed types. The slot is not range checked, so callers must keep it within 0 to 805.
inline void* engine_slot(EngineHandle handle, int slot) {
    void* value;
    std::memcpy(&value, engine_vector_base(handle) + 8 * slot, sizeof value);
    return value;
}
inline void engine_set_slot(EngineHandle handle, int slot, const void* value) {
    // Stores the pointer itself, not the data it points to, so that data must outlive its use
    // through the slot.
    std::memcpy(engine_vector_base(handle) + 8 * slot, &value, sizeof value);
}
// Reads the first four bytes of the slot, which are its low half on a little-endian machine.
inline uint32_t engine_slot_u32(EngineHandle handle, int slot) {
    uint32_t value;
    std::memcpy(&value, engine_vector_base(handle) + 8 * slot, sizeof value);
    return value;
}
// Writes four bytes only; the other four bytes of the slot keep their old content.
inline void engine_set_slot_u32(EngineHandle handle, int slot, uint32_t value) {
    std::memcpy(engine_vector_base(handle) + 8 * slot, &value, sizeof value);
}
// Nothing checks Fn against the function that was stored, so the caller must name the matching
// type. An empty slot gives a null function pointer, which must not be called.
template <typename Fn>
inline Fn engine_slot_fn(EngineHandle handle, int slot) {
    return reinterpret_cast<Fn>(engine_slot(handle, slot));
}

// 16- and 32-bit words by byte offset from the vector's start.
inline uint16_t engine_word16(EngineHandle handle, size_t offset) {
    uint16_t v;
    std::memcpy(&v, engine_vector_base(handle) + offset, sizeof v);
    return v;
}
// Touches two bytes only, so neighbouring 16-bit fields in the same slot are kept.
inline void engine_set_word16(EngineHandle handle, size_t offset, uint16_t v) {
    std::memcpy(engine_vector_base(handle) + offset, &v, sizeof v);
}
// The offset is in bytes, not slots: offset 0x08 is the start of slot 1. Passing a slot number
// here would read the wrong word.
inline uint32_t engine_word32(EngineHandle handle, size_t offset) {
    uint32_t v;
    std::memcpy(&v, engine_vector_base(handle) + offset, sizeof v);
    return v;
}
// Overwrites the whole word. To change single bits, callers read it with engine_word32 first, as
// write_property_block does.
inline void engine_set_word32(EngineHandle handle, size_t offset, uint32_t v) {
    std::memcpy(engine_vector_base(handle) + offset, &v, sizeof v);
}

// Reads the word at byte 665 * 8 = 5320. It is fetched anew on each call, so a changed flag is
// seen at once.
inline uint32_t engine_flags(EngineHandle handle) { return engine_slot_u32(handle, kSlotEngineFlags); }
