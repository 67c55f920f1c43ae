// libsecret's item proxies keep GIO allocations for the process's life, which the suppressions name by
// GIO's library. GLib is built without frame pointers, so the fast unwinder stops in g_malloc0, short of
// the GIO frame: this program unwinds allocations the slow way.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
