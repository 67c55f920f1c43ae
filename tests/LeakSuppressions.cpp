// Linked into every test program. Under the leak checker, allocations that libraries keep for the
// process's life are not reported; elsewhere nothing calls this.
extern "C" const char* __lsan_default_suppressions()
{
    return
        // fontconfig keeps its configuration; poppler loads it when a page is drawn.
        "leak:libfontconfig.so\n"
        // GIO keeps its MIME database caches (the type registry's name and content guesses, descriptions).
        "leak:libgio-2.0.so\n"
        // Qt's media backend leaves FFmpeg's option dictionaries of a damaged file it failed to open.
        "leak:libavutil.so\n";
}
