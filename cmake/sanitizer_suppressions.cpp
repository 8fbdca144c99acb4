// Built into the program only with the sanitizers: the one leak that
// LeakSanitizer finds is the C library's own. Where LOCPATH is set (as the
// tests set it for their locales), newlocale splits it into a list it never
// frees; the program makes its messages locale once, at the first system
// error it describes, and keeps it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
// And no report of the suppression on standard error, which the tests read.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
