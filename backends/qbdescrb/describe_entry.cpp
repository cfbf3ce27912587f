#include "backends/qbdescrb/describe_entry.h"

// The describe procedure is not served yet.
Status qbdescrb(void*, void*) { return kResultNotHandled; }
