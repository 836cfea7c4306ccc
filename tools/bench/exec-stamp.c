// Writes the wall-clock time (CLOCK_REALTIME, milliseconds since 1970 with a fraction, the
// clock of a page's Date.now()) to FILE, then replaces itself with PROGRAM: the moment the
// candidate of a start-up benchmark is executed, without a shell or a fork in between.
// EXEC_STAMP_PRELOAD becomes PROGRAM's LD_PRELOAD (and not this program's own).
//
//   exec-stamp FILE PROGRAM [ARGUMENT...]
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s FILE PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FILE* stamp = fopen(argv[1], "w");
    if (!stamp || fprintf(stamp, "%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6) < 0 || fclose(stamp) != 0) {
        fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], strerror(errno));
        return 2;
    }
    const char* preload = getenv("EXEC_STAMP_PRELOAD");
    if (preload && *preload && setenv("LD_PRELOAD", preload, 1) != 0) {
        fprintf(stderr, "%s: cannot set LD_PRELOAD: %s\n", argv[0], strerror(errno));
        return 2;
    }
    unsetenv("EXEC_STAMP_PRELOAD");
    execvp(argv[2], argv + 2);
    fprintf(stderr, "%s: cannot execute %s: %s\n", argv[0], argv[2], strerror(errno));
    return 127;
}
