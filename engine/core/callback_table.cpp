// One row per engine call-back slot. A slot whose routine is not built yet
// holds callback_not_handled, which answers "not handled".
#include "engine/core/callback_table.h"

#include "engine/core/engine_entry.h"
#include "engine/core/engine_init.h"

namespace {

template <typename Fn>
void* cb(Fn fn) {
    return reinterpret_cast<void*>(fn);
}
void* const kNotBuilt = reinterpret_cast<void*>(&callback_not_handled);

const EngineCallback kCallbacks[] = {
    // entry and vector
    {kSlotYheterm, cb(&yheterm)},
    {kSlotConnectionInfo, cb(&connection_info)},
    {kSlotEngineFree, cb(&engine_free)},
    {kSlotFixedCapabilityAnswer, cb(&fixed_capability_answer)},
    // initialisation
    {kSlotOrinit, cb(&orinit)},
    // option tables
    {kSlotOptcopyOpsInit, kNotBuilt},
    {kSlotOrdspar, kNotBuilt},
    {kSlotDatasetOptionDefaults, kNotBuilt},
    {kSlotParseLibnameOptions, kNotBuilt},
    {kSlotLibnameOptionDefaults, kNotBuilt},
    // connections
    {kSlotOrcon, kNotBuilt},
    {kSlotYoeinfs, kNotBuilt},
    {kSlotYoeinfr, kNotBuilt},
    {kSlotOrterm, cb(&orterm)},
    {kSlotOrdcon, kNotBuilt},
    {kSlotGetConnectionPath, kNotBuilt},
    {kSlotOrgtlin, kNotBuilt},
    {kSlotConnectionMatches, kNotBuilt},
    // V6 descriptor records
    {kSlotOrv6vw, kNotBuilt},
    {kSlotAcdataFormatName, kNotBuilt},
    {kSlotStreamReadBlock, kNotBuilt},
    {kSlotOr6ivar, kNotBuilt},
    {kSlotOrv6fmt, kNotBuilt},
    {kSlotAcdataColumnName, kNotBuilt},
    // describe
    {kSlotOrdesc, kNotBuilt},
    {kSlotOrcolnm, kNotBuilt},
    {kSlotOrdesci, kNotBuilt},
    {kSlotOrdesct, kNotBuilt},
    {kSlotNoop573, cb(&noop_callback)},
    {kSlotNoop579, cb(&noop_callback)},
    {kSlotNoop597, cb(&noop_callback)},
    {kSlotOrnvar, kNotBuilt},
    {kSlotOrdesca, kNotBuilt},
    {kSlotOrcolnm2, kNotBuilt},
    {kSlotOrclnam, kNotBuilt},
    {kSlotOrdtfmt, kNotBuilt},
    // small call-backs
    {kSlotOrissel, kNotBuilt},
    {kSlotOrptcon, kNotBuilt},
    {kSlotOrqnobs, kNotBuilt},
    {kSlotOrnobs, kNotBuilt},
    // open, prepare, buffers, execute, fetch
    {kSlotOropen, kNotBuilt},
    {kSlotOrclose, kNotBuilt},
    {kSlotOrropen, kNotBuilt},
    {kSlotOrprep, kNotBuilt},
    {kSlotOrsytxck, kNotBuilt},
    {kSlotOrgbfi, kNotBuilt},
    {kSlotOrgbft, kNotBuilt},
    {kSlotSelectExecute, kNotBuilt},
    {kSlotFetchNextRow, kNotBuilt},
    {kSlotEndRead, kNotBuilt},
    // keys and indexes
    {kSlotOrdxset, kNotBuilt},
    {kSlotOrqidx, kNotBuilt},
    {kSlotOrfmidx, kNotBuilt},
    // SELECT text
    {kSlotAppendTableReference, kNotBuilt},
    {kSlotOrqall, kNotBuilt},
    {kSlotOrqsub, kNotBuilt},
    {kSlotOrqany, kNotBuilt},
    {kSlotOrqacol, kNotBuilt},
    {kSlotOrqacls, kNotBuilt},
    {kSlotOrqsub2, kNotBuilt},
    {kSlotOrqmem, kNotBuilt},
    // constants and columns in generated SQL
    {kSlotOrcvdat, kNotBuilt},
    {kSlotOrcvtim, kNotBuilt},
    {kSlotOrcvdtm, kNotBuilt},
    {kSlotOrcvnam, kNotBuilt},
    {kSlotOrtgnam, kNotBuilt},
    {kSlotOrcvchr, kNotBuilt},
    {kSlotOrcvdbl, kNotBuilt},
    {kSlotOrcvdin, kNotBuilt},
    {kSlotOrcvtin, kNotBuilt},
    {kSlotOrcvdtn, kNotBuilt},
    // Oracle SQL pieces and function push-down
    {kSlotOrdjnam, kNotBuilt},
    {kSlotOrdjdat, kNotBuilt},
    {kSlotOrdjtim, kNotBuilt},
    {kSlotOrdjdtm, kNotBuilt},
    {kSlotOrdjqtb, kNotBuilt},
    {kSlotOripfnc, kNotBuilt},
    {kSlotCreateTableWords, kNotBuilt},
    {kSlotOrdjdin, kNotBuilt},
    {kSlotOrdjtin, kNotBuilt},
    {kSlotOrdjdtn, kNotBuilt},
    {kSlotOrdjdso, kNotBuilt},
    {kSlotOrdjlno, kNotBuilt},
    // catalogue, pass-through, threaded reads
    {kSlotOrgtkey, kNotBuilt},
    {kSlotOrexec, kNotBuilt},
    {kSlotXotPrepare, kNotBuilt},
    {kSlotXotFree, kNotBuilt},
    {kSlotOryoeinf, kNotBuilt},
    {kSlotXotPartitionPlan, kNotBuilt},
    {kSlotOryotopn, kNotBuilt},
    {kSlotXotClose, kNotBuilt},
    {kSlotXotConnectExecute, kNotBuilt},
    // writing
    {kSlotInsertRow, kNotBuilt},
    {kSlotUpdateRow, kNotBuilt},
    {kSlotOrdel, kNotBuilt},
    {kSlotOrrlbk, kNotBuilt},
    {kSlotOrforc, kNotBuilt},
    {kSlotOrovar, kNotBuilt},
    {kSlotOroload, kNotBuilt},
    {kSlotOrdelm, kNotBuilt},
    {kSlotTableExists, kNotBuilt},
    {kSlotOrrnmm, kNotBuilt},
};
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == 102, "the engine fills 102 call-back slots");

}  // namespace

int noop_callback() { return 0; }

std::span<const EngineCallback> engine_callbacks() { return kCallbacks; }
