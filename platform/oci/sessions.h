// Sessions as the other calls find them through a service context.
#pragma once

#include "handles.h"

namespace zeloci {

// Checks a call's service context and error handle (-2 when either is not
// live), clears the error handle, and finds the begun session the context
// works for (ORA-01012 when there is none).
sword svc_begun_session(OCISvcCtx* svchp, OCIError* errhp, OCIError** err, OCISession** session);

// Registers the library's SQL functions on a new session connection.
bool session_register_functions(OCISession* session);

}  // namespace zeloci
