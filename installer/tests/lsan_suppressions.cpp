// Fontconfig keeps its caches until the process ends; LeakSanitizer would count them as leaks of
// every test that lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
