#pragma once

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/error_info.h"
#include "com/export.h"
#include "com/guid.h"
#include "com/ptr.h"
#include "com/result.h"
#include "com/safearray.h"
#include "com/taskmem.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
