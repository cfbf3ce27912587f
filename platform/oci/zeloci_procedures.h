// The library's stored procedures: what an anonymous block can call. The
// library runs no PL/SQL; a block is a list of procedure calls,
//   BEGIN name[(argument, ...)]; ... END;
// with numbers, 'texts' and NULL as arguments (NULL; alone does nothing),
// and each name must be defined here, in the process that runs the
// block. Anything else gives ORA-06550, as does a name not defined.
//
// A procedure is an SQL text (one query or change, its :1, :2, ... bound
// to the call's arguments; a change follows the transaction rules of
// statements) or a C++ routine.
#pragma once

#include <stddef.h>

#include "oci.h"

// One argument of a call.
enum ZelociArgumentKind { ZELOCI_ARG_NUMBER = 0, ZELOCI_ARG_TEXT = 1, ZELOCI_ARG_NULL = 2 };
struct ZelociArgument {
    int kind;            // ZelociArgumentKind
    double number;       // ZELOCI_ARG_NUMBER
    const char* text;    // ZELOCI_ARG_TEXT, NUL-terminated
};

// A procedure in C++: 0 when it succeeded, else the Oracle error number of
// its failure, with the message (without "ORA-nnnnn: ") written into
// message (room bytes, NUL-terminated).
typedef sb4 (*ZelociProcedure)(void* context, ub4 argument_count, const struct ZelociArgument* arguments,
                               char* message, size_t room);

// Names are matched without regard to case; a qualified name
// (OWNER.NAME) is called as written. Defining a name again replaces it.
// OCI_ERROR for an empty name or text, or a NULL routine.
ZELOCI_API sword zeloci_procedure_define_sql(const char* name, const char* sql);
ZELOCI_API sword zeloci_procedure_define_routine(const char* name, ZelociProcedure routine, void* context);
// OCI_NO_DATA when the name is not defined.
ZELOCI_API sword zeloci_procedure_drop(const char* name);
ZELOCI_API void zeloci_procedures_clear(void);
