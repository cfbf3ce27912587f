// One row per engine call-back slot. A slot whose routine is not built yet
// holds callback_not_handled, which answers "not handled".
#include "engine/core/callback_table.h"

#include "engine/core/connection_callbacks.h"
#include "engine/core/engine_entry.h"
#include "engine/core/engine_init.h"
#include "engine/core/dataset_options.h"
#include "engine/core/default_formats.h"
#include "engine/core/describe.h"
#include "engine/core/libname_options.h"
#include "engine/core/option_copy.h"
#include "engine/core/small_callbacks.h"
#include "engine/core/v6_descriptor.h"
#include "engine/read/prepare.h"
#include "engine/read/read_buffers.h"
#include "engine/read/fetch.h"
#include "engine/read/keys.h"
#include "engine/read/pass_through.h"
#include "engine/read/select_execute.h"
#include "engine/read/catalogue.h"
#include "engine/read/constants.h"
#include "engine/read/member_list.h"
#include "engine/read/oracle_pieces.h"
#include "engine/read/select_text.h"
#include "engine/read/table_open.h"
#include "engine/read/table_reference.h"
#include "engine/read/threaded_plan.h"
#include "engine/read/threaded_prepare.h"
#include "engine/read/threaded_thread.h"
#include "engine/write/array_execute.h"
#include "engine/write/insert_row.h"
#include "engine/write/output_columns.h"
#include "engine/write/table_ddl.h"
#include "engine/write/update_delete.h"

namespace {

// Turns a typed routine address into the untyped pointer that EngineCallback holds, so that
// routines with different signatures fit in one array. The signature is lost here and the compiler
// can no longer check it: whoever calls through a slot must cast back to the routine's exact type.
// For example, the row of orcon must be called as a function that takes a ConnectRequest pointer
// and returns a Status.
template <typename Fn>
void* cb(Fn fn) {
    // Needs reinterpret_cast because static_cast does not convert between function and object
    // pointers. It relies on a platform where both kinds of pointer have the same size.
    return reinterpret_cast<void*>(fn);
}
// One shared pointer for the slots without a routine of their own. It is not null, so such a slot
// can still be called. It must stay above kCallbacks, which copies its value while objects of this
// file are initialised in order of definition. To fill such a slot, replace kNotBuilt in its row
// with cb of the new routine.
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
    {kSlotOptcopyOpsInit, cb(&optcopy_ops_init)},
    {kSlotOrdspar, cb(&ordspar)},
    {kSlotDatasetOptionDefaults, cb(&dataset_option_defaults)},
    {kSlotParseLibnameOptions, cb(&parse_libname_options)},
    {kSlotLibnameOptionDefaults, cb(&libname_option_defaults)},
    // connections
    {kSlotOrcon, cb(&orcon)},
    {kSlotYoeinfs, cb(&yoeinfs)},
    {kSlotYoeinfr, cb(&yoeinfr)},
    {kSlotOrterm, cb(&orterm)},
    {kSlotOrdcon, cb(&ordcon)},
    {kSlotGetConnectionPath, cb(&get_connection_path)},
    {kSlotOrgtlin, cb(&orgtlin)},
    {kSlotConnectionMatches, cb(&connection_matches)},
    // V6 descriptor records
    {kSlotOrv6vw, cb(&orv6vw)},
    {kSlotAcdataFormatName, cb(&acdata_format_name)},
    {kSlotStreamReadBlock, cb(&stream_read_block)},
    {kSlotOr6ivar, cb(&or6ivar)},
    {kSlotOrv6fmt, cb(&orv6fmt)},
    {kSlotAcdataColumnName, cb(&acdata_column_name)},
    // describe
    {kSlotOrdesc, cb(&ordesc)},
    {kSlotOrcolnm, cb(&orcolnm)},
    {kSlotOrdesci, cb(&ordesci)},
    {kSlotOrdesct, cb(&ordesct)},
    {kSlotNoop573, cb(&noop_callback)},
    {kSlotNoop579, cb(&noop_callback)},
    {kSlotNoop597, cb(&noop_callback)},
    {kSlotOrnvar, cb(&ornvar)},
    {kSlotOrdesca, cb(&ordesca)},
    {kSlotOrcolnm2, cb(&orcolnm)},
    {kSlotOrclnam, cb(&orclnam)},
    {kSlotOrdtfmt, cb(&ordtfmt)},
    // small call-backs
    {kSlotOrissel, cb(&orissel)},
    {kSlotOrptcon, cb(&orptcon)},
    {kSlotOrqnobs, cb(&orqnobs)},
    {kSlotOrnobs, cb(&ornobs)},
    // open, prepare, buffers, execute, fetch
    {kSlotOropen, cb(&oropen)},
    {kSlotOrclose, cb(&orclose)},
    {kSlotOrropen, cb(&orropen)},
    {kSlotOrprep, cb(&orprep)},
    {kSlotOrsytxck, cb(&orsytxck)},
    {kSlotOrgbfi, cb(&orgbfi)},
    {kSlotOrgbft, cb(&orgbft)},
    {kSlotSelectExecute, cb(&select_execute)},
    {kSlotFetchNextRow, cb(&fetch_next_row)},
    {kSlotEndRead, cb(&end_read)},
    // keys and indexes
    {kSlotOrdxset, cb(&ordxset)},
    {kSlotOrqidx, cb(&orqidx)},
    {kSlotOrfmidx, cb(&orfmidx)},
    // SELECT text
    {kSlotAppendTableReference, cb(&append_table_reference)},
    {kSlotOrqall, cb(&orqall)},
    {kSlotOrqsub, cb(&orqsub)},
    {kSlotOrqany, cb(&orqany)},
    {kSlotOrqacol, cb(&orqacol)},
    {kSlotOrqacls, cb(&orqacls)},
    {kSlotOrqsub2, cb(&orqsub2)},
    {kSlotOrqmem, cb(&orqmem)},
    // constants and columns in generated SQL
    {kSlotOrcvdat, cb(&orcvdat)},
    {kSlotOrcvtim, cb(&orcvtim)},
    {kSlotOrcvdtm, cb(&orcvdtm)},
    {kSlotOrcvnam, cb(&orcvnam)},
    {kSlotOrtgnam, cb(&ortgnam)},
    {kSlotOrcvchr, cb(&orcvchr)},
    {kSlotOrcvdbl, cb(&orcvdbl)},
    {kSlotOrcvdin, cb(&orcvdin)},
    {kSlotOrcvtin, cb(&orcvtin)},
    {kSlotOrcvdtn, cb(&orcvdtn)},
    // Oracle SQL pieces and function push-down
    {kSlotOrdjnam, cb(&ordjnam)},
    {kSlotOrdjdat, cb(&ordjdat)},
    {kSlotOrdjtim, cb(&ordjtim)},
    {kSlotOrdjdtm, cb(&ordjdtm)},
    {kSlotOrdjqtb, cb(&ordjqtb)},
    {kSlotOripfnc, cb(&oripfnc)},
    {kSlotCreateTableWords, cb(&create_table_words)},
    {kSlotOrdjdin, cb(&ordjdin)},
    {kSlotOrdjtin, cb(&ordjtin)},
    {kSlotOrdjdtn, cb(&ordjdtn)},
    {kSlotOrdjdso, cb(&ordjdso)},
    {kSlotOrdjlno, cb(&ordjlno)},
    // catalogue, pass-through, threaded reads
    {kSlotOrgtkey, cb(&orgtkey)},
    {kSlotOrexec, cb(&orexec)},
    {kSlotXotPrepare, cb(&xot_prepare)},
    {kSlotXotFree, cb(&xot_free)},
    {kSlotOryoeinf, cb(&oryoeinf)},
    {kSlotXotPartitionPlan, cb(&xot_partition_plan)},
    {kSlotOryotopn, cb(&oryotopn)},
    {kSlotXotClose, cb(&xot_close)},
    {kSlotXotConnectExecute, cb(&xot_connect_execute)},
    // writing
    {kSlotInsertRow, cb(&insert_row)},
    {kSlotUpdateRow, cb(&update_row)},
    {kSlotOrdel, cb(&ordel)},
    {kSlotOrrlbk, cb(&orrlbk)},
    {kSlotOrforc, cb(&orforc)},
    {kSlotOrovar, cb(&orovar)},
    {kSlotOroload, cb(&oroload)},
    {kSlotOrdelm, cb(&ordelm)},
    {kSlotTableExists, cb(&table_exists)},
    {kSlotOrrnmm, cb(&orrnmm)},
};
// The array takes its size from its rows, so this stops the build when a row is lost or added by
// accident. Change the number together with the table. It checks the count only, not which slots
// are present.
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == 102, "the engine fills 102 call-back slots");

}  // namespace

// Answers 0, the success value of Status, so its slots report success without doing work. That
// sets it apart from kNotBuilt, whose slots report that the request was not handled.
int noop_callback() { return 0; }

// Hands out a read-only view of the static table, with the row count as its size. Nothing is
// copied, and the view stays valid for the life of the program.
std::span<const EngineCallback> engine_callbacks() { return kCallbacks; }
