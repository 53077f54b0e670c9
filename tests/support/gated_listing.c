/* Loaded into the player by a test (LD_PRELOAD) to stand for a slow disk that
 * the test controls: while the file named by $PINPLY_TEST_GATE exists, a
 * folder whose path contains "/gated" does not open. Every folder opened is
 * noted, one path a line, in the file named by $PINPLY_TEST_OPENED, and a
 * folder held at the gate first as "waiting PATH". */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void note(const char *what, const char *name) {
    const char *log = getenv("PINPLY_TEST_OPENED");
    if (!log) return;
    FILE *f = fopen(log, "a");
    if (f) {
        fprintf(f, "%s%s\n", what, name);
        fclose(f);
    }
}

DIR *opendir(const char *name) {
    static DIR *(*real)(const char *);
    if (!real) {
        void *symbol = dlsym(RTLD_NEXT, "opendir");
        memcpy(&real, &symbol, sizeof real); /* an object pointer to a function pointer */
    }
    const char *gate = getenv("PINPLY_TEST_GATE");
    if (gate && strstr(name, "/gated") && access(gate, F_OK) == 0) {
        note("waiting ", name);
        const struct timespec pause = {0, 5 * 1000 * 1000};
        while (access(gate, F_OK) == 0)
            nanosleep(&pause, NULL);
    }
    note("", name);
    return real(name);
}
