// The call-backs of each thread of a threaded read, run on ZELGATE's
// threads: open, delivery of the rows buffer by buffer, and close.
#pragma once

#include "common/status.h"
#include "engine/core/gate_records.h"

// Opens the thread's read (slot 608): its record with a copy of the read
// statement's current text, column copies and row arrays, and ZELGATE's row
// buffer.
Status oryotopn(TableHandle* table, XotThreadRequest* thread);
// Delivers the next buffer of rows (slot 654); on the first call the thread
// logs on, runs the pre-statement and executes its query. 0 with the rows
// delivered, kStatusXotNoMoreRows when none remain, or the failure with
// ZELGATE's message fields set.
Status xot_connect_execute(XotThreadRequest* thread);
// Runs the post-statement, logs the thread's session off and frees its
// record and row buffer, whatever failed (slot 609).
Status xot_close(TableHandle* table, XotThreadRequest* thread);
