#pragma once
// Running outside programs: always an argument vector, fork and exec, never
// a shell, so no text a client sent can change what runs.

#include <string>

// Runs argv[0] (searched on PATH when it has no '/') with the arguments and
// waits. Result as the device's shell helper gives it: 0 when the program
// exited with status 0; -1 when it could not be started, was ended by a
// signal, or exited with any other status. Standard input is /dev/null;
// standard output and error are the caller's unless redirected below.
int run_command(const char *const argv[]);

// Same, with the program's standard output (and error, when merge_stderr)
// written to the file at out_path (created or truncated, mode 0600). The
// path is used as given: callers pass a rooted path.
int run_command_to_file(const char *const argv[], const char *out_path, bool merge_stderr);

// Same, with the program's standard output collected into out (at most
// limit bytes kept; the rest is read and dropped).
int run_command_output(const char *const argv[], std::string *out, size_t limit = 1 << 20);

// Starts the program in the background, as a shell line ending in
// "> /dev/null &" does, and returns at once: 0 when it was started, -1 when
// it could not be. Its standard input, output and error are /dev/null (so it
// never holds a CGI answer open) and it runs in a session of its own, so it
// outlives the caller; nobody waits for it.
int run_command_background(const char *const argv[]);
// The exit status word of the last run (as waitpid gives it), for callers
// that must tell failures apart; -1 when the program could not be started.
int run_command_last_status();
