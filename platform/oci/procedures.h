// Anonymous blocks: the calls of a block run through the procedure
// registry (zeloci_procedures.h).
#pragma once

#include "handles.h"

namespace zeloci {

// Runs the block text of an executed statement on its session, inside the
// running (breakable) call. ORA-06550 for a block the library cannot run
// or a procedure it does not know; a procedure's own failure otherwise.
sword execute_block(OCISession* session, OCIError* err, const std::string& text);

}  // namespace zeloci
