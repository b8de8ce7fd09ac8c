/* A fault injector loaded with LD_PRELOAD (Linux, glibc): it stands between a program and the C
 * library's file calls, counts them by kind, and makes the Nth call of one kind fail as the system
 * would, with the error number asked for. Calls on standard error are neither counted nor failed.
 *
 * Stdio calls are interposed themselves: glibc's fread and fwrite reach the system through its own
 * internal read and write, which no interposed read or write ever sees.
 *
 * Environment:
 *   CORVANE_FAULT_KIND     the kind of call to fail: open read write seek tell flush close allocate
 *                          truncate link rename chmod chown sync unlink
 *   CORVANE_FAULT_AT       which call of that kind fails, counting from 1 (default 1)
 *   CORVANE_FAULT_ERRNO    EIO, ENOSPC, EINTR, EFBIG, EACCES or a number (default EIO)
 *   CORVANE_FAULT_PERSIST  1: every call of the kind from the Nth on fails, not the Nth alone
 *   CORVANE_FAULT_STALL    a file to create at the Nth call instead of failing it; the call then
 *                          waits (up to a minute, or until a signal handler returns, or until a
 *                          signal is pending that the process holds back) and goes on
 *   CORVANE_FAULT_STALL_MS how long a stall waits at most, in milliseconds, instead of a minute
 *   CORVANE_FAULT_NO_UNNAMED  1: every open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP,
 *                          as on a file system that takes none; such opens are not counted
 *   CORVANE_FAULT_COUNTS   a file that receives, at exit, how many calls of each kind were made
 *   CORVANE_FAULT_REPORT   a file that receives a line naming the (first) call failed or stalled
 * Counting starts with the process, before main: the same program makes the same calls each run. */

#undef _FILE_OFFSET_BITS /* this file defines both the 32-bit-offset names and the 64-bit ones */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <time.h>

/* Optimised builds make these macros; the shim defines the functions. */
#undef fread_unlocked
#undef fwrite_unlocked
#undef getc
#undef putc

/* One counter per kind lives in callCounts. The enum's order must match kKindNames, which is
   indexed by kind. */
enum CallKind {
    KIND_OPEN,
    KIND_READ,
    KIND_WRITE,
    KIND_SEEK,
    KIND_TELL,
    KIND_FLUSH,
    KIND_CLOSE,
    KIND_ALLOCATE,
    KIND_TRUNCATE,
    KIND_LINK,
    KIND_RENAME,
    KIND_CHMOD,
    KIND_CHOWN,
    KIND_SYNC,
    KIND_UNLINK,
    KIND_COUNT,
    /* KIND_NONE equals KIND_COUNT, one past every countable kind. A plan holding it never matches
       a call, so nothing fails, but counting goes on. */
    KIND_NONE = KIND_COUNT
};

/* Indexed by CallKind. The names are read to parse CORVANE_FAULT_KIND and written in report and
   counts lines. */
static const char* const kKindNames[KIND_COUNT] = {"open",   "read",  "write",    "seek",     "tell",
                                                   "flush",  "close", "allocate", "truncate", "link",
                                                   "rename", "chmod", "chown",    "sync",     "unlink"};

struct FaultPlan {
    /* Set to 1 in LoadPlan's local copy before the copy goes in. It is read with acquire ordering,
       so a thread that sees it set skips the environment. */
    int loaded;
    enum CallKind kind;
    /* Counts from 1, the default when unset. Text strtoul cannot parse gives 0, and no call ever
       has number 0. Then nothing fails unless the plan persists, in which case every call of the
       kind fails with no report line. */
    unsigned long at;
    /* Never 0, as ErrorNamed ensures, because FaultFor's answer of 0 means the call goes on. */
    int error;
    int persistent;
    /* A pointer into the environment, not a copy. When set, matching calls stall instead of
       failing. */
    const char* stallMarker;
    int noUnnamed;
    /* Defaults to 60000, one minute. A value of 0, a negative value or unparsable text makes the
       stall loop end at once. */
    long stallMilliseconds;
    const char* countsFile;
    const char* reportFile;
};

/* Zero-initialised, so loaded stays 0 until the first LoadPlan. */
static struct FaultPlan plan;
/* Shared by all threads and changed only through atomic adds, so each call gets a distinct number
   within its kind. */
static unsigned long callCounts[KIND_COUNT];
/* Set while the shim itself works, so that its own calls are neither counted nor failed. */
static _Thread_local int shimBusy;

/* Matches exactly and case-sensitively. A null or unknown name gives KIND_NONE. */
static enum CallKind KindNamed(const char* name) {
    if (name == NULL) return KIND_NONE;
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        if (strcmp(name, kKindNames[kind]) == 0) return (enum CallKind)kind;
    return KIND_NONE;
}

static int ErrorNamed(const char* name) {
    static const struct {
        const char* name;
        int number;
    } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},   {"EFBIG", EFBIG},
                 {"EACCES", EACCES}, {"EAGAIN", EAGAIN}, {"EDQUOT", EDQUOT}, {"EPERM", EPERM}};
    /* Unset or empty means EIO. */
    if (name == NULL || *name == '\0') return EIO;
    for (size_t index = 0; index < sizeof known / sizeof known[0]; ++index)
        if (strcmp(name, known[index].name) == 0) return known[index].number;
    /* Any other text goes through atoi: "28" gives 28, while "foo", "0" or "-5" give 0 or less and
       fall back to EIO. */
    const int number = atoi(name);
    return number > 0 ? number : EIO;
}

static void LoadPlan(void) {
    /* Each thread that finds loaded clear reads the environment itself. Reading waits until the
       first counted call, or until exit, instead of happening at load time. */
    if (__atomic_load_n(&plan.loaded, __ATOMIC_ACQUIRE)) return;
    struct FaultPlan loaded;
    /* Zeroed first, so fields the environment leaves unset are null or 0. */
    memset(&loaded, 0, sizeof loaded);
    loaded.kind = KindNamed(getenv("CORVANE_FAULT_KIND"));
    const char* at = getenv("CORVANE_FAULT_AT");
    loaded.at = at ? strtoul(at, NULL, 10) : 1;
    loaded.error = ErrorNamed(getenv("CORVANE_FAULT_ERRNO"));
    const char* persistent = getenv("CORVANE_FAULT_PERSIST");
    /* Only the exact text "1" turns persistence on; "true" or "2" leave it off. */
    loaded.persistent = persistent != NULL && strcmp(persistent, "1") == 0;
    loaded.stallMarker = getenv("CORVANE_FAULT_STALL");
    const char* noUnnamed = getenv("CORVANE_FAULT_NO_UNNAMED");
    loaded.noUnnamed = noUnnamed != NULL && strcmp(noUnnamed, "1") == 0;
    const char* stallMilliseconds = getenv("CORVANE_FAULT_STALL_MS");
    loaded.stallMilliseconds = stallMilliseconds ? strtol(stallMilliseconds, NULL, 10) : 60000;
    loaded.countsFile = getenv("CORVANE_FAULT_COUNTS");
    loaded.reportFile = getenv("CORVANE_FAULT_REPORT");
    loaded.loaded = 1;
    /* The whole plan is copied in at once, its loaded flag included. */
    plan = loaded;
}

static void* FindNext(const char* name) {
    /* Raised around dlsym, so any file call made while the lookup runs passes through uncounted. */
    ++shimBusy;
    /* RTLD_NEXT finds the next definition after this library in lookup order, which is the C
       library's when the shim is preloaded. */
    void* symbol = dlsym(RTLD_NEXT, name);
    --shimBusy;
    /* Without a real function there is nothing to pass the call on to, so the process stops. */
    if (symbol == NULL) abort();
    return symbol;
}

/* The C library's own definition of `name`, looked up once. */
#define REAL(name)                                    \
    static __typeof__(&name) real_##name;             \
    if (real_##name == NULL) {                        \
        void* symbol = FindNext(#name);               \
        memcpy(&real_##name, &symbol, sizeof symbol); \
    }

static void WriteWhole(const char* path, const char* text, int flags) {
    /* Writes through the real open, write and close, so the shim's own output files never add to
       the counts or meet a planned fault. */
    REAL(open);
    REAL(write);
    REAL(close);
    /* O_CLOEXEC keeps the descriptor out of programs the process executes. Callers add O_APPEND
       for report lines and O_TRUNC for counts and the stall marker. */
    const int descriptor = real_open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    /* A failing open is ignored, and the text is simply not written. */
    if (descriptor < 0) return;
    size_t length = strlen(text);
    while (length > 0) {
        const ssize_t written = real_write(descriptor, text, length);
        /* Partial writes continue from where they stopped; a zero or negative result ends the
           attempt. */
        if (written <= 0) break;
        text += written;
        length -= (size_t)written;
    }
    real_close(descriptor);
}

/* What a call worked on, for the report: the path, or where a descriptor leads. */
static void DescribeTarget(int descriptor, const char* path, char* text, size_t size) {
    /* A path wins over a descriptor; with neither, the target is "-". */
    if (path != NULL) {
        snprintf(text, size, "%s", path);
        return;
    }
    if (descriptor < 0) {
        snprintf(text, size, "-");
        return;
    }
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char destination[512];
    /* readlink does not terminate its result, hence the room for one more byte and the terminator
       placed by hand. On failure the destination is empty and the text ends after the descriptor
       number. */
    const ssize_t length = readlink(link, destination, sizeof destination - 1);
    destination[length > 0 ? length : 0] = '\0';
    snprintf(text, size, "fd %d %s", descriptor, destination);
}

static void Report(const char* what, enum CallKind kind, unsigned long number, const char* function, int descriptor,
                   const char* path) {
    /* Nothing is written unless CORVANE_FAULT_REPORT names a file. */
    if (plan.reportFile == NULL) return;
    char target[600];
    DescribeTarget(descriptor, path, target, sizeof target);
    char line[800];
    /* A line looks like "failed write #3 in fwrite on fd 5 /work/out.bmp (pid 1234)". */
    snprintf(line, sizeof line, "%s %s #%lu in %s on %s (pid %ld)\n", what, kKindNames[kind], number, function, target,
             (long)getpid());
    /* Appended, so several reports, from one process or several, each add their own line. */
    WriteWhole(plan.reportFile, line, O_APPEND);
}

/* Waits where the plan stalls. A signal whose handler returns ends the wait early, and so does a
 * signal the process holds back (blocked, so pending): it is delivered once the process lets it
 * through, which the stalled call may have to come first. */
static void Stall(void) {
    /* The marker is created or emptied before the wait, so whoever watches for it can act while
       the call is held. */
    WriteWhole(plan.stallMarker, "stalled\n", O_TRUNC);
    /* Polls every 5 ms. A limit of 12 ms sleeps at 0, 5 and 10, about 15 ms in all. */
    for (long waitedMilliseconds = 0; waitedMilliseconds < plan.stallMilliseconds; waitedMilliseconds += 5) {
        sigset_t pending;
        /* sigpending reports only signals that are blocked and pending. Any such signal ends the
           wait, so the call can finish and the process can let the signal through. */
        if (sigpending(&pending) == 0 && !sigisemptyset(&pending)) return;
        struct timespec wait = {0, 5 * 1000 * 1000};
        /* EINTR means a handler ran and returned; that ends the wait too. */
        if (nanosleep(&wait, NULL) != 0 && errno == EINTR) return;
    }
}

/* Counts a call and answers 0 to go on with it, or the error number it must fail with. */
static int FaultFor(enum CallKind kind, const char* function, int descriptor, const char* path) {
    /* The shim's own calls and calls on descriptor 2 are neither counted nor failed, and the plan
       loads only after this check. */
    if (shimBusy || descriptor == STDERR_FILENO) return 0;
    LoadPlan();
    /* Every kind is counted, planned or not, for the counts file. The atomic add hands out 1, 2, 3
       and so on, even across threads. */
    const unsigned long number = __atomic_add_fetch(&callCounts[kind], 1, __ATOMIC_RELAXED);
    /* With at set to 3, calls 1 and 2 go on and call 3 fails. Calls 4 onward fail only when the
       plan persists. */
    if (kind != plan.kind || number < plan.at || (number > plan.at && !plan.persistent)) return 0;
    /* Raised for the report and the stall, so any interposed call they make passes straight
       through. */
    ++shimBusy;
    /* Report and Stall may change errno, and a call that goes on must see errno as its caller left
       it. */
    const int savedErrno = errno;
    int error = plan.error;
    /* A stall answers 0, so the call proceeds after waiting. Each matching call stalls and is
       reported, including the later ones when the plan persists. */
    if (plan.stallMarker != NULL) {
        Report("stalled", kind, number, function, descriptor, path);
        Stall();
        error = 0;
    } else if (number == plan.at) {
        Report("failed", kind, number, function, descriptor, path);
    }
    errno = savedErrno;
    --shimBusy;
    /* 0 to go on; otherwise the number the wrapper sets in errno, or returns in the case of
       posix_fallocate. */
    return error;
}

/* A null stream has no descriptor for fileno; -1 is described as "-". */
static int StreamDescriptor(FILE* stream) { return stream == NULL ? -1 : fileno(stream); }

static int FaultForStream(enum CallKind kind, const char* function, FILE* stream) {
    /* Compares the stream itself with stderr. Another stream on descriptor 2 is caught by
       FaultFor's own check. */
    if (stream == stderr) return 0;
    return FaultFor(kind, function, StreamDescriptor(stream), NULL);
}

static void MarkStreamFailed(FILE* stream, int error) {
    /* Sets glibc's error flag in the stream, as a real failure would, so ferror reports it
       afterwards. */
    stream->_flags |= _IO_ERR_SEEN;
    errno = error;
}

/* Runs at normal exit as an ELF destructor, so not after _exit or a fatal signal. */
__attribute__((destructor)) static void WriteCounts(void) {
    /* The plan may never have loaded if no counted call came. */
    LoadPlan();
    if (plan.countsFile == NULL) return;
    ++shimBusy;
    /* A line holds at most a name of 8 characters, a space, 20 digits and a newline, 30 bytes in
       all, so 32 bytes per kind always fits. */
    char text[KIND_COUNT * 32];
    size_t used = 0;
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        used += (size_t)snprintf(text + used, sizeof text - used, "%s %lu\n", kKindNames[kind],
                                 __atomic_load_n(&callCounts[kind], __ATOMIC_RELAXED));
    /* Truncated, so each run's counts replace the last, one line per kind, such as "read 12". */
    WriteWhole(plan.countsFile, text, O_TRUNC);
    --shimBusy;
}

/* ---- opening ---------------------------------------------------------------------------------- */

static int TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

/* An unnamed file refused as by a file system that takes none (CORVANE_FAULT_NO_UNNAMED). */
static int RefusedUnnamed(int flags) {
    /* O_TMPFILE carries the O_DIRECTORY bit as well, so the whole mask must match; a plain
       directory open is not taken for an unnamed file. */
    if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
    /* This may run before any counted call, so it loads the plan itself. */
    LoadPlan();
    return plan.noUnnamed;
}

/* Counted as an open of the path. A failing call returns NULL without calling the real function,
   so no file is created or emptied. */
#define DEFINE_FOPEN(name)                                      \
    FILE* name(const char* path, const char* mode) {            \
        REAL(name);                                             \
        const int error = FaultFor(KIND_OPEN, #name, -1, path); \
        if (error) {                                            \
            errno = error;                                      \
            return NULL;                                        \
        }                                                       \
        return real_##name(path, mode);                         \
    }
/* Both names are defined because 64-bit-offset builds reach fopen64 instead of fopen. */
DEFINE_FOPEN(fopen)
DEFINE_FOPEN(fopen64)

#define DEFINE_FREOPEN(name)                                                     \
    FILE* name(const char* path, const char* mode, FILE* stream) {               \
        REAL(name);                                                              \
        REAL(fclose);                                                            \
        const int error = FaultFor(KIND_OPEN, #name, -1, path);                  \
        if (error) {                                                             \
            real_fclose(stream); /* a failed freopen leaves the stream closed */ \
            errno = error;                                                       \
            return NULL;                                                         \
        }                                                                        \
        return real_##name(path, mode, stream);                                  \
    }
DEFINE_FREOPEN(freopen)
DEFINE_FREOPEN(freopen64)

FILE* fdopen(int descriptor, const char* mode) {
    REAL(fdopen);
    /* Counted with the descriptor instead of a path. On failure the real fdopen is never called,
       so the descriptor stays open and the caller's. */
    const int error = FaultFor(KIND_OPEN, "fdopen", descriptor, NULL);
    if (error) {
        errno = error;
        return NULL;
    }
    return real_fdopen(descriptor, mode);
}

/* The mode argument is there only when the flags create a file or an unnamed one, so it is read
   from the variable arguments only then and passed on as 0 otherwise. An unnamed open under
   CORVANE_FAULT_NO_UNNAMED is refused before counting, so it takes no number. */
#define DEFINE_OPEN(name)                                       \
    int name(const char* path, int flags, ...) {                \
        REAL(name);                                             \
        mode_t mode = 0;                                        \
        if (TakesMode(flags)) {                                 \
            va_list arguments;                                  \
            va_start(arguments, flags);                         \
            mode = (mode_t)va_arg(arguments, int);              \
            va_end(arguments);                                  \
        }                                                       \
        if (RefusedUnnamed(flags)) {                            \
            errno = EOPNOTSUPP;                                 \
            return -1;                                          \
        }                                                       \
        const int error = FaultFor(KIND_OPEN, #name, -1, path); \
        if (error) {                                            \
            errno = error;                                      \
            return -1;                                          \
        }                                                       \
        return real_##name(path, flags, mode);                  \
    }
DEFINE_OPEN(open)
DEFINE_OPEN(open64)

#define DEFINE_OPENAT(name)                                     \
    int name(int folder, const char* path, int flags, ...) {    \
        REAL(name);                                             \
        mode_t mode = 0;                                        \
        if (TakesMode(flags)) {                                 \
            va_list arguments;                                  \
            va_start(arguments, flags);                         \
            mode = (mode_t)va_arg(arguments, int);              \
            va_end(arguments);                                  \
        }                                                       \
        if (RefusedUnnamed(flags)) {                            \
            errno = EOPNOTSUPP;                                 \
            return -1;                                          \
        }                                                       \
        const int error = FaultFor(KIND_OPEN, #name, -1, path); \
        if (error) {                                            \
            errno = error;                                      \
            return -1;                                          \
        }                                                       \
        return real_##name(folder, path, flags, mode);          \
    }
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

/* Files made with names of their own choosing, or none. */
#define DEFINE_MKSTEMP(name, parameters, arguments)                \
    int name parameters {                                          \
        REAL(name);                                                \
        const int error = FaultFor(KIND_OPEN, #name, -1, pattern); \
        if (error) {                                               \
            errno = error;                                         \
            return -1;                                             \
        }                                                          \
        return real_##name arguments;                              \
    }
DEFINE_MKSTEMP(mkstemp, (char* pattern), (pattern))
DEFINE_MKSTEMP(mkstemp64, (char* pattern), (pattern))
DEFINE_MKSTEMP(mkostemp, (char* pattern, int flags), (pattern, flags))
DEFINE_MKSTEMP(mkostemp64, (char* pattern, int flags), (pattern, flags))
DEFINE_MKSTEMP(mkstemps, (char* pattern, int suffixLength), (pattern, suffixLength))
DEFINE_MKSTEMP(mkostemps, (char* pattern, int suffixLength, int flags), (pattern, suffixLength, flags))

#define DEFINE_TMPFILE(name)                                    \
    FILE* name(void) {                                          \
        REAL(name);                                             \
        const int error = FaultFor(KIND_OPEN, #name, -1, NULL); \
        if (error) {                                            \
            errno = error;                                      \
            return NULL;                                        \
        }                                                       \
        return real_##name();                                   \
    }
DEFINE_TMPFILE(tmpfile)
DEFINE_TMPFILE(tmpfile64)

/* What a fortified build calls instead of open and openat. */
int __open_2(const char* path, int flags);
/* These forms take no mode argument, so the definitions below pass the flags alone. */
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);
#define DEFINE_OPEN_2(name)                                     \
    int name(const char* path, int flags) {                     \
        REAL(name);                                             \
        const int error = FaultFor(KIND_OPEN, #name, -1, path); \
        if (error) {                                            \
            errno = error;                                      \
            return -1;                                          \
        }                                                       \
        return real_##name(path, flags);                        \
    }
DEFINE_OPEN_2(__open_2)
DEFINE_OPEN_2(__open64_2)
#define DEFINE_OPENAT_2(name)                                   \
    int name(int folder, const char* path, int flags) {         \
        REAL(name);                                             \
        const int error = FaultFor(KIND_OPEN, #name, -1, path); \
        if (error) {                                            \
            errno = error;                                      \
            return -1;                                          \
        }                                                       \
        return real_##name(folder, path, flags);                \
    }
DEFINE_OPENAT_2(__openat_2)
DEFINE_OPENAT_2(__openat64_2)

/* ---- stdio reading and writing ---------------------------------------------------------------- */

#define DEFINE_STREAM_TRANSFER(name, kind, pointer)                      \
    size_t name(pointer data, size_t size, size_t count, FILE* stream) { \
        REAL(name);                                                      \
        const int error = FaultForStream(kind, #name, stream);           \
        if (error) {                                                     \
            MarkStreamFailed(stream, error);                             \
            return 0;                                                    \
        }                                                                \
        return real_##name(data, size, count, stream);                   \
    }
DEFINE_STREAM_TRANSFER(fread, KIND_READ, void*)
DEFINE_STREAM_TRANSFER(fread_unlocked, KIND_READ, void*)
DEFINE_STREAM_TRANSFER(fwrite, KIND_WRITE, const void*)
DEFINE_STREAM_TRANSFER(fwrite_unlocked, KIND_WRITE, const void*)

#define DEFINE_STREAM_CHARACTER(name)                               \
    int name(FILE* stream) {                                        \
        REAL(name);                                                 \
        const int error = FaultForStream(KIND_READ, #name, stream); \
        if (error) {                                                \
            MarkStreamFailed(stream, error);                        \
            return EOF;                                             \
        }                                                           \
        return real_##name(stream);                                 \
    }
DEFINE_STREAM_CHARACTER(fgetc)
DEFINE_STREAM_CHARACTER(getc)

int fputc(int character, FILE* stream) {
    REAL(fputc);
    /* Each character is a separate call, so a loop of fputc advances the write count once per
       byte. */
    const int error = FaultForStream(KIND_WRITE, "fputc", stream);
    if (error) {
        /* The stream's error flag is set, and nothing is written. */
        MarkStreamFailed(stream, error);
        return EOF;
    }
    return real_fputc(character, stream);
}

int putc(int character, FILE* stream) {
    REAL(putc);
    /* Counted separately from fputc only in the report's function name; both share the write
       counter. */
    const int error = FaultForStream(KIND_WRITE, "putc", stream);
    if (error) {
        MarkStreamFailed(stream, error);
        return EOF;
    }
    return real_putc(character, stream);
}

int fputs(const char* text, FILE* stream) {
    REAL(fputs);
    /* One count per call, whatever the text's length. */
    const int error = FaultForStream(KIND_WRITE, "fputs", stream);
    if (error) {
        MarkStreamFailed(stream, error);
        return EOF;
    }
    return real_fputs(text, stream);
}

/* ---- stdio positions, flushing and closing ---------------------------------------------------- */

#define DEFINE_STREAM_SEEK(name, offsetType)                        \
    int name(FILE* stream, offsetType offset, int origin) {         \
        REAL(name);                                                 \
        const int error = FaultForStream(KIND_SEEK, #name, stream); \
        if (error) {                                                \
            errno = error;                                          \
            return -1;                                              \
        }                                                           \
        return real_##name(stream, offset, origin);                 \
    }
/* A failed seek sets errno only: the stream's error flag stays clear and its position is
   unchanged. */
DEFINE_STREAM_SEEK(fseek, long)
DEFINE_STREAM_SEEK(fseeko, off_t)
DEFINE_STREAM_SEEK(fseeko64, off64_t)

#define DEFINE_STREAM_TELL(name, offsetType)                        \
    offsetType name(FILE* stream) {                                 \
        REAL(name);                                                 \
        const int error = FaultForStream(KIND_TELL, #name, stream); \
        if (error) {                                                \
            errno = error;                                          \
            return -1;                                              \
        }                                                           \
        return real_##name(stream);                                 \
    }
DEFINE_STREAM_TELL(ftell, long)
DEFINE_STREAM_TELL(ftello, off_t)
DEFINE_STREAM_TELL(ftello64, off64_t)

int fflush(FILE* stream) {
    REAL(fflush);
    /* fflush(NULL) flushes every stream. It is still counted once, as a flush on "-", and no
       single stream is marked. */
    const int error = FaultForStream(KIND_FLUSH, "fflush", stream);
    if (error) {
        /* Only a named stream can carry the error flag. */
        if (stream != NULL) MarkStreamFailed(stream, error);
        errno = error;
        return EOF;
    }
    return real_fflush(stream);
}

/* A failed close still closes: the stream is gone either way, as with the real call. */
int fclose(FILE* stream) {
    REAL(fclose);
    /* The fault is decided before the real close, so the report can still read where the
       descriptor leads, and a stall holds the stream open. */
    const int error = FaultForStream(KIND_CLOSE, "fclose", stream);
    /* The real close always runs, so a failed fclose still frees the stream; the planned error
       only replaces the result. */
    const int result = real_fclose(stream);
    if (error) {
        errno = error;
        return EOF;
    }
    return result;
}

int close(int descriptor) {
    REAL(close);
    /* As with fclose, counted first, then closed whatever the plan says, with the planned error
       replacing the result. */
    const int error = FaultFor(KIND_CLOSE, "close", descriptor, NULL);
    const int result = real_close(descriptor);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}

/* ---- descriptor calls ------------------------------------------------------------------------- */

#define FAIL_DESCRIPTOR_CALL(kind, name, descriptor, failed)   \
    const int error = FaultFor(kind, #name, descriptor, NULL); \
    if (error) {                                               \
        errno = error;                                         \
        return failed;                                         \
    }

ssize_t read(int descriptor, void* data, size_t size) {
    REAL(read);
    /* Counted under the same kind as fread and fgetc, so one numbering covers stdio and descriptor
       reads. A fread is counted once, since glibc's stdio reaches the system without passing here. */
    FAIL_DESCRIPTOR_CALL(KIND_READ, read, descriptor, -1)
    return real_read(descriptor, data, size);
}

ssize_t write(int descriptor, const void* data, size_t size) {
    REAL(write);
    /* Shares the write counter with fwrite, fputc and fputs, numbered in one sequence. */
    FAIL_DESCRIPTOR_CALL(KIND_WRITE, write, descriptor, -1)
    return real_write(descriptor, data, size);
}

/* pread and pwrite count as reads and writes on the same counters as read and write; the offset
   plays no part. */
#define DEFINE_POSITIONED(name, kind, pointer, offsetType)                       \
    ssize_t name(int descriptor, pointer data, size_t size, offsetType offset) { \
        REAL(name);                                                              \
        FAIL_DESCRIPTOR_CALL(kind, name, descriptor, -1)                         \
        return real_##name(descriptor, data, size, offset);                      \
    }
DEFINE_POSITIONED(pread, KIND_READ, void*, off_t)
DEFINE_POSITIONED(pread64, KIND_READ, void*, off64_t)
DEFINE_POSITIONED(pwrite, KIND_WRITE, const void*, off_t)
DEFINE_POSITIONED(pwrite64, KIND_WRITE, const void*, off64_t)

/* Copies inside the kernel count as writes to their destination. */
#define DEFINE_SENDFILE(name, offsetType)                                         \
    ssize_t name(int destination, int source, offsetType* offset, size_t count) { \
        REAL(name);                                                               \
        FAIL_DESCRIPTOR_CALL(KIND_WRITE, name, destination, -1)                   \
        return real_##name(destination, source, offset, count);                   \
    }
DEFINE_SENDFILE(sendfile, off_t)
DEFINE_SENDFILE(sendfile64, off64_t)

ssize_t copy_file_range(int source, off64_t* sourceOffset, int destination, off64_t* destinationOffset, size_t length,
                        unsigned int flags) {
    REAL(copy_file_range);
    /* Counted on the destination; the source descriptor plays no part in the plan. */
    FAIL_DESCRIPTOR_CALL(KIND_WRITE, copy_file_range, destination, -1)
    return real_copy_file_range(source, sourceOffset, destination, destinationOffset, length, flags);
}

/* Shares the seek counter with fseek and its variants. */
#define DEFINE_LSEEK(name, offsetType)                               \
    offsetType name(int descriptor, offsetType offset, int origin) { \
        REAL(name);                                                  \
        FAIL_DESCRIPTOR_CALL(KIND_SEEK, name, descriptor, -1)        \
        return real_##name(descriptor, offset, origin);              \
    }
DEFINE_LSEEK(lseek, off_t)
DEFINE_LSEEK(lseek64, off64_t)

#define DEFINE_FALLOCATE(name, offsetType)                                     \
    int name(int descriptor, int mode, offsetType offset, offsetType length) { \
        REAL(name);                                                            \
        FAIL_DESCRIPTOR_CALL(KIND_ALLOCATE, name, descriptor, -1)              \
        return real_##name(descriptor, mode, offset, length);                  \
    }
DEFINE_FALLOCATE(fallocate, off_t)
DEFINE_FALLOCATE(fallocate64, off64_t)

/* posix_fallocate answers the error number instead of setting errno. */
#define DEFINE_POSIX_FALLOCATE(name, offsetType)                            \
    int name(int descriptor, offsetType offset, offsetType length) {        \
        REAL(name);                                                         \
        const int error = FaultFor(KIND_ALLOCATE, #name, descriptor, NULL); \
        if (error) return error;                                            \
        return real_##name(descriptor, offset, length);                     \
    }
DEFINE_POSIX_FALLOCATE(posix_fallocate, off_t)
DEFINE_POSIX_FALLOCATE(posix_fallocate64, off64_t)

#define DEFINE_FTRUNCATE(name, offsetType)                        \
    int name(int descriptor, offsetType length) {                 \
        REAL(name);                                               \
        FAIL_DESCRIPTOR_CALL(KIND_TRUNCATE, name, descriptor, -1) \
        return real_##name(descriptor, length);                   \
    }
DEFINE_FTRUNCATE(ftruncate, off_t)
DEFINE_FTRUNCATE(ftruncate64, off64_t)

int fchmod(int descriptor, mode_t mode) {
    REAL(fchmod);
    /* Shares the chmod counter with chmod and fchmodat. */
    FAIL_DESCRIPTOR_CALL(KIND_CHMOD, fchmod, descriptor, -1)
    return real_fchmod(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    REAL(fchown);
    /* Shares the chown counter with chown, lchown and fchownat. */
    FAIL_DESCRIPTOR_CALL(KIND_CHOWN, fchown, descriptor, -1)
    return real_fchown(descriptor, owner, group);
}

int fsync(int descriptor) {
    REAL(fsync);
    /* fsync and fdatasync share one counter, so CORVANE_FAULT_AT counts them together. */
    FAIL_DESCRIPTOR_CALL(KIND_SYNC, fsync, descriptor, -1)
    return real_fsync(descriptor);
}

int fdatasync(int descriptor) {
    REAL(fdatasync);
    FAIL_DESCRIPTOR_CALL(KIND_SYNC, fdatasync, descriptor, -1)
    return real_fdatasync(descriptor);
}

/* ---- calls on names --------------------------------------------------------------------------- */

#define FAIL_PATH_CALL(kind, name, path)               \
    const int error = FaultFor(kind, #name, -1, path); \
    if (error) {                                       \
        errno = error;                                 \
        return -1;                                     \
    }

int truncate(const char* path, off_t length) {
    REAL(truncate);
    /* Path calls are refused before the real function runs, so nothing on disk changes on a
       failure. */
    FAIL_PATH_CALL(KIND_TRUNCATE, truncate, path)
    return real_truncate(path, length);
}

int link(const char* from, const char* to) {
    REAL(link);
    /* Counted and reported by the new name, not the existing one. */
    FAIL_PATH_CALL(KIND_LINK, link, to)
    return real_link(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    REAL(linkat);
    /* Folder descriptors are not described, so a relative name shows in the report as given. */
    FAIL_PATH_CALL(KIND_LINK, linkat, to)
    return real_linkat(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    /* The target name is the one reported. */
    FAIL_PATH_CALL(KIND_RENAME, rename, to)
    return real_rename(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    REAL(renameat);
    /* Like rename, reported by the target name; a relative name appears as given. */
    FAIL_PATH_CALL(KIND_RENAME, renameat, to)
    return real_renameat(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    REAL(renameat2);
    /* The flags are passed through untouched and play no part in the plan. */
    FAIL_PATH_CALL(KIND_RENAME, renameat2, to)
    return real_renameat2(fromFolder, from, toFolder, to, flags);
}

int chmod(const char* path, mode_t mode) {
    REAL(chmod);
    /* Reported by the path, on the chmod counter. */
    FAIL_PATH_CALL(KIND_CHMOD, chmod, path)
    return real_chmod(path, mode);
}

int fchmodat(int folder, const char* path, mode_t mode, int flags) {
    REAL(fchmodat);
    /* Like chmod; the folder descriptor and flags are passed through untouched. */
    FAIL_PATH_CALL(KIND_CHMOD, fchmodat, path)
    return real_fchmodat(folder, path, mode, flags);
}

int chown(const char* path, uid_t owner, gid_t group) {
    REAL(chown);
    /* Reported by the path, on the chown counter. */
    FAIL_PATH_CALL(KIND_CHOWN, chown, path)
    return real_chown(path, owner, group);
}

int lchown(const char* path, uid_t owner, gid_t group) {
    REAL(lchown);
    /* Shares the counter with chown, whether or not the path is a link. */
    FAIL_PATH_CALL(KIND_CHOWN, lchown, path)
    return real_lchown(path, owner, group);
}

int fchownat(int folder, const char* path, uid_t owner, gid_t group, int flags) {
    REAL(fchownat);
    /* Like chown; the folder descriptor and flags are passed through untouched. */
    FAIL_PATH_CALL(KIND_CHOWN, fchownat, path)
    return real_fchownat(folder, path, owner, group, flags);
}

int unlink(const char* path) {
    REAL(unlink);
    /* Reported by the path, on the unlink counter. */
    FAIL_PATH_CALL(KIND_UNLINK, unlink, path)
    return real_unlink(path);
}

int unlinkat(int folder, const char* path, int flags) {
    REAL(unlinkat);
    /* The flags are not examined, so removing a directory through unlinkat also counts as an
       unlink. */
    FAIL_PATH_CALL(KIND_UNLINK, unlinkat, path)
    return real_unlinkat(folder, path, flags);
}

int remove(const char* path) {
    REAL(remove);
    /* remove shares the unlink counter with unlink and unlinkat. */
    FAIL_PATH_CALL(KIND_UNLINK, remove, path)
    return real_remove(path);
}
