#pragma once
// Command line of the update tool: "update [OPTION] upfw_file". Options are
// acted on in the order given; the modes (list, analysis, update) run after.

// The whole program; the value is the process's exit status.
int update_main(int argc, char **argv);

// The usage text on standard output.
void update_usage(void);
