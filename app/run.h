// The program's run, from start to exit.
#pragma once

int run_pixor();

// One reception as the OK button runs it: until the space bar.
void run_reception();
