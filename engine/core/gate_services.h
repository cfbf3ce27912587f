// ZELGATE's services and data in the EngineVector, as the engine calls and
// reads them. The ZELGATE stand-in fills exactly these slots.
#pragma once

#include <cstdint>

#include "engine/core/engine_vector.h"
#include "engine/core/gate_records.h"

// Service slots.
constexpr int kSlotGateColumnFormatHook = 217;
// A slot number is only half of a contract. The caller names both the slot and one of the function
// types below, as in engine_slot_fn<GateSqlbufResetFn>(engine, kSlotGateSqlbufReset), and nothing
// checks that the two belong together. Change a number and its type in step.
constexpr int kSlotGateSqlbufCreate = 218;
constexpr int kSlotGateSqlbufAppend = 219;
// Takes a 64-bit length where slot 219 takes a 32-bit one. The argument order is the same, so the
// two are easily confused.
constexpr int kSlotGateSqlbufAppendTo = 221;
// take_lock calls this on the table's buffer before it adds the first word, so that an earlier
// statement's text does not stay in front of the new one. It reads every non-zero answer as out of
// memory.
constexpr int kSlotGateSqlbufReset = 222;
constexpr int kSlotGateSqlbufFree = 223;
constexpr int kSlotGateParseOptions = 224;
constexpr int kSlotGateReportDbmsError = 225;
constexpr int kSlotGateUniqueNumber = 226;
constexpr int kSlotGateDescribe = 227;
constexpr int kSlotGateCloseStatement = 232;
constexpr int kSlotGateAnalyseSqlText = 234;
constexpr int kSlotGateConnect = 235;
constexpr int kSlotGateDisconnect = 236;
constexpr int kSlotGateOpenStatement = 237;
constexpr int kSlotGateFreeStatement = 238;
constexpr int kSlotGateSetProperties = 239;
constexpr int kSlotGateFormatDbmsError = 242;
constexpr int kSlotGateInitStep = 243;
constexpr int kSlotGateInitConnectRequest = 244;
constexpr int kSlotGateAllocTableHandle = 254;
// The allocating call gets a TableHandle** and can set the caller's pointer. This one gets the
// plain pointer, so it cannot clear the caller's copy, which must not be used afterwards.
constexpr int kSlotGateFreeTableHandle = 255;
constexpr int kSlotGateReportErrorCode = 257;
constexpr int kSlotGateMarkBindItem = 258;
constexpr int kSlotGatePromptDefineField = 259;
constexpr int kSlotGatePromptShow = 260;
constexpr int kSlotGatePromptGetField = 261;
constexpr int kSlotGateSubquery = 262;
constexpr int kSlotGateEndOfTransaction = 263;
constexpr int kSlotGateTableRowCount = 266;
// The signature differs from that of slot 266 only in its last argument, a SqlTextBuffer in place
// of the engine. Because the caller picks the type, a mix-up of the two still compiles.
constexpr int kSlotGateQueryRowCount = 267;
constexpr int kSlotGateTerm = 269;
constexpr int kSlotGateSectionEnter = 272;
constexpr int kSlotGateSectionLeave = 273;
constexpr int kSlotGateSubqueryRepeat = 276;
constexpr int kSlotGateFunctionListOpen = 277;
constexpr int kSlotGateFunctionListRead = 278;
constexpr int kSlotGateSqlFunctionsSetting = 280;
constexpr int kSlotGateProductTitle = 281;
constexpr int kSlotGateStatementOptions = 283;
constexpr int kSlotGateDefaultDatasetSql = 285;
// Returns a pointer and not a Status, so zero means that there is no column; it does not mean
// success.
constexpr int kSlotGateQueryColumn = 286;
constexpr int kSlotGateConnectionInfo = 289;
constexpr int kSlotGateWorkDirectory = 293;
constexpr int kSlotGateRegisterBind = 370;
constexpr int kSlotGateOptionsText = 631;

// Both bounds are inclusive and span 77 numbers, some of which have no name here, such as 220 and
// 228. The services at 370 and 631 lie outside, so code that walks this range does not reach them.
constexpr int kGateSlotFirst = 217;
constexpr int kGateSlotLast = 293;

// Data slots.
constexpr int kSlotKeywordFirst = 394;  // record k at 394 + 2k (text) and 395 + 2k (length)
// This is also where a 32nd keyword record would fall: 394 + 2 * 31 = 456.
constexpr int kSlotNumberPicture = 456;
constexpr int kSlotNumberPictureLength = 457;
constexpr int kSlotConnectionSlotTable = 518;
constexpr int kSlotDateFormatHandle = 519;
constexpr int kSlotDatetimeFormatHandle = 520;
constexpr int kSlotTimeFormatHandle = 521;

// Property words (byte offsets from the vector's start).
constexpr size_t kPropertyInitialSqlBufferSize = 0xAA4;
// A byte offset, four bytes after the word before it, and not a slot number. It is read with
// engine_word32, never through engine_slot.
constexpr size_t kPropertyDbmsEncoding = 0xAA8;
constexpr size_t kPropertyBlockStart = 0xAFC;  // handed to gate_set_properties

// Keyword records, in slot order.
enum GateKeyword : int {
    // The position of a name is its record number, so the order is part of the vector's layout.
    // kKwTable is 15, which puts its text in slot 424 and its length in slot 425. A name inserted
    // in the middle would shift every later keyword onto its neighbour's slots.
    kKwSelect, kKwFrom, kKwWhere, kKwIn, kKwOr, kKwAnd, kKwIs, kKwNot, kKwNull, kKwFor, kKwUpdate, kKwValues,
    kKwDelete, kKwSet, kKwCreate, kKwTable, kKwDrop, kKwNumber, kKwVarchar2, kKwRename1, kKwRename2, kKwBlank,
    kKwStar, kKwComma, kKwOpenParen, kKwCloseParen, kKwEquals, kKwQuote, kKwIdentifierQuote, kKwSlash, kKwDesc,
    kGateKeywordCount
};
// Holds with nothing to spare: 31 keywords end exactly at slot 456. One more keyword breaks the
// build here instead of reading the number picture as a text.
static_assert(kSlotKeywordFirst + 2 * kGateKeywordCount <= kSlotNumberPicture);

// Pairs the two neighbouring slots of a keyword. The text is not copied: the record points at the
// vector's own string, so it must not be freed or changed through the result, and it lasts no
// longer than that string.
inline KeywordRecord gate_keyword(EngineHandle handle, GateKeyword k) {
    KeywordRecord r{};
    r.text = static_cast<const char*>(engine_slot(handle, kSlotKeywordFirst + 2 * k));
    r.length = static_cast<int32_t>(engine_slot_u32(handle, kSlotKeywordFirst + 2 * k + 1));
    return r;
}

// ConnectionInfoRecord: six 8-byte cells.
struct ConnectionInfoRecord {
    int32_t number;               // type 12 answer; type 1: bytes of the text before conversion
    // The reserved words fill each 32-bit number up to a full cell, which puts the pointers at
    // offsets 8, 24 and 40.
    int32_t reserved0;
    char16_t* connection_string;
    int32_t options_length;
    int32_t reserved1;
    char* answer_block;           // 25000 bytes; the first 5000 hold the options text
    int32_t driver_units;
    int32_t reserved2;
    char16_t* driver_string;
};
// Six cells of 8 bytes make 48. The sum depends on 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(ConnectionInfoRecord) == 48);

// Signatures.
using GateEntryFn = Status (*)(EngineHandle engine, void* gate_module, uint16_t capability48);
using GateColumnFormatHookFn = int32_t (*)(BindItem* item, int32_t mode);
using GateSqlbufCreateFn = Status (*)(HostPool* pool, SqlTextBuffer* buffer, int32_t initial_size);
using GateSqlbufAppendFn = Status (*)(const char* text, int32_t length, SqlTextBuffer* buffer);
using GateSqlbufAppendToFn = Status (*)(const char* text, int64_t length, SqlTextBuffer* buffer);
using GateSqlbufResetFn = Status (*)(SqlTextBuffer* buffer);
using GateSqlbufFreeFn = Status (*)(SqlTextBuffer* buffer);
using GateParseOptionsFn = Status (*)(OptionParseRequest* request);
using GateReportDbmsErrorFn = Status (*)(EngineHandle engine, void* reserved, DbmsErrorBlock* block, Status status);
using GateUniqueNumberFn = Status (*)(EngineHandle engine, double* value);
using GateDescribeFn = Status (*)(TableHandle* table, int32_t mode);
using GateTableFn = Status (*)(TableHandle* table);
using GateConnectFn = Status (*)(ConnectRequest* request);
using GateSetPropertiesFn = Status (*)(EngineHandle engine, uint32_t* property_block);
using GateFormatDbmsErrorFn = Status (*)(EngineHandle engine, DbmsErrorBlock* block);
using GateInitStepFn = Status (*)(EngineHandle engine);
using GateInitConnectRequestFn = Status (*)(EngineHandle engine, HostPool* pool, DbmsErrorBlock* block);
using GateAllocTableHandleFn = Status (*)(TableHandle** handle, EngineHandle engine, HostPool* pool);
using GateFreeTableHandleFn = Status (*)(TableHandle* handle);
using GateReportErrorCodeFn = Status (*)(TableHandle* table, Status* result);
using GateMarkBindItemFn = Status (*)(BindItem* item);
using GatePromptDefineFieldFn = Status (*)(void* window, int32_t field, OptionSet* options, int32_t entry,
                                           HostPool* pool);
using GatePromptShowFn = Status (*)(HostPool* pool, void (*empty_callback)(), const KeywordRecord* title,
                                    void* window, int32_t field_count);
using GatePromptGetFieldFn = Status (*)(void* window, int32_t field, OptionSet* options, int32_t entry,
                                        EngineHandle engine, void* argument);
using GateSubqueryFn = Status (*)(TableHandle* table, SqlTextBuffer* buffer, const char* text, int32_t length);
using GateEndOfTransactionFn = Status (*)(TableHandle* table);
using GateTableRowCountFn = Status (*)(TableHandle* table, void* v1, void* v2, EngineHandle engine);
using GateQueryRowCountFn = Status (*)(TableHandle* table, void* v1, void* v2, SqlTextBuffer* buffer);
using GateTermFn = Status (*)(EngineHandle engine);
using GateSectionFn = Status (*)(int32_t code, EngineHandle engine, int32_t reserved);
using GateSubqueryRepeatFn = Status (*)(TableHandle* table, SqlTextBuffer* buffer, const char* text, int32_t length,
                                        int32_t first);
using GateProductTitleFn = Status (*)(EngineHandle engine, const char* title, ConnectionInfoRecord* record);
using GateStatementOptionsFn = Status (*)(TableHandle* table, SqlTextBuffer* buffer, uint32_t point);
using GateConnectionInfoFn = Status (*)(ConnectionInfoRecord* record, void* request, EngineHandle engine);
using GateWorkDirectoryFn = Status (*)(EngineHandle engine, char* buffer);
using GateRegisterBindFn = int32_t (*)(void* context, const char* placeholder, int32_t length, int32_t reserved);
using GateOptionsTextFn = Status (*)(EngineHandle engine, OptionSet* options, int32_t reserved, char* block,
                                     int32_t size, int32_t* length);

constexpr int32_t kGateSectionLogon = 64;
// GateWorkDirectoryFn gets a bare pointer and no length, so the buffer's size is an agreement that
// the call itself cannot check.
constexpr int32_t kGateWorkDirectoryBytes = 2282;

// What gate_analyse_sql_text found in a text, outside quotes.
struct SqlTextSummary {
    int32_t has_order_by;
    int32_t has_group_by;
};
// The summary is filled through a pointer by a service behind the vector, so both sides must agree
// on two 32-bit words without padding.
static_assert(sizeof(SqlTextSummary) == 8);
using GateAnalyseSqlTextFn = Status (*)(const char* text, int32_t length, SqlTextSummary* summary);

// ZELGATE's default text of a data set's piece (gate_default_dataset_sql),
// and the BindItem of an operand's column (gate_query_column; NULL when the
// query has none).
using GateDefaultDatasetSqlFn = Status (*)(SqlPiece* piece);
using GateQueryColumnFn = BindItem* (*)(PassDownOperand* operand, PassDownContext* context, void* query,
                                        BindItem* items);
// An int32_t answer and not a Status. It is positive, so the "below zero is a failure" test that
// start_transaction applies to orforc would let it pass.
constexpr int32_t kGateRegisterBindNoMemory = 1;

// Points of a CREATE TABLE text at which gate_statement_options inserts the
// user's statement options.
constexpr uint32_t kStatementOptionsBeforeText = 0x8000;
// Each point is a single bit, but the values do not follow the order of the text: the point before
// the text is 0x8000, while this later one is 0x2000. Compare points for equality, not by size.
// kStatementOptionsAtEnd needs bit 16, so a point does not fit into 16 bits.
constexpr uint32_t kStatementOptionsAfterLeadingWords = 0x2000;
constexpr uint32_t kStatementOptionsAfterColumns = 0x4000;
constexpr uint32_t kStatementOptionsAtEnd = 0x10000;
