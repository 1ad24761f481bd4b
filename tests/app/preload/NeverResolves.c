/* A name server that never answers, for the tests that start the real program: preloaded (LD_PRELOAD), this
 * library's getaddrinfo() blocks for good on every host name under the reserved top-level domain ".invalid"
 * (RFC 2606), as the system's resolver does while a name server stays silent, until the process ends. It
 * first appends the name and a line feed to the file that $NEVER_RESOLVES_LOG names, if any, so that a test
 * knows which lookups hang. Every other name goes to the system's getaddrinfo(). */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char SUFFIX[] = ".invalid";

static int neverResolves(const char* name) {
    const size_t length = name != NULL ? strlen(name) : 0;
    const size_t suffix = sizeof SUFFIX - 1;
    return length > suffix && strcmp(name + length - suffix, SUFFIX) == 0;
}

static void note(const char* name) {
    const char* log = getenv("NEVER_RESOLVES_LOG");
    if (log == NULL)
        return;
    const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    /* One write of the whole line, so that the lines of several lookups never mix. */
    char line[1024];
    const size_t length = strlen(name) < sizeof line - 1 ? strlen(name) : sizeof line - 2;
    memcpy(line, name, length);
    line[length] = '\n';
    if (write(file, line, length + 1) < 0) {
        /* nothing to do: the test then waits in vain and fails on its own */
    }
    close(file);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** result) {
    if (neverResolves(node)) {
        note(node);
        for (;;)
            pause();
    }
    typedef int (*Lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    const Lookup system = (Lookup)dlsym(RTLD_NEXT, "getaddrinfo");
    return system != NULL ? system(node, service, hints, result) : EAI_FAIL;
}
