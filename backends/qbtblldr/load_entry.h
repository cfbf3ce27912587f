// Entry of the table-load back end.
#pragma once

#include "common/status.h"

Status qbtblldr(void* a1, void* request);
