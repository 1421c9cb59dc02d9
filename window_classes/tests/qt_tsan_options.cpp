// Qt is not built with the thread sanitizer: its own locks are invisible to it, so memory
// that Qt allocates on one thread and frees on another (its painting thread pool) looks like
// a race. Calls made from inside such libraries are left out; every access of our code stays
// checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
