// jemalloc's settings, read by the allocator itself before main: four arenas (its default of four
// per core keeps far more memory for a many-threaded search), and freed pages handed back after a
// second rather than ten.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:4,dirty_decay_ms:1000";
}
