#pragma once

#include "com/export.h"

#include <cstddef>

// The task allocator. Blocks handed from one component to another (records,
// texts, arrays) are allocated and freed here, in this one shared library, so
// that the receiver may free what the sender allocated.
TQ_COM_API void* CoTaskMemAlloc(std::size_t size);
TQ_COM_API void* CoTaskMemRealloc(void* block, std::size_t size);
TQ_COM_API void CoTaskMemFree(void* block);
