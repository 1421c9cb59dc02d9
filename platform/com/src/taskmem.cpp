/*
 * Passes task memory requests straight to the C heap, with malloc's own rules for null and zero.
 */
#include "com/taskmem.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size) {
    return std::malloc(size);
}

void* CoTaskMemRealloc(void* block, std::size_t size) {
    return std::realloc(block, size);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}
