// Entry of the table-describe back end.
#pragma once

#include "common/status.h"

Status qbdescrb(void* a1, void* request);
