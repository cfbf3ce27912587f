#include "backends/qbtblldr/load_entry.h"

// The table-load procedure is not served yet.
Status qbtblldr(void*, void*) { return kResultNotHandled; }
