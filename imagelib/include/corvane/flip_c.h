/* The image library's flip for C callers (C99 and later, and C++): a BMP file mirrored into another,
 * with narrow paths as the program got them and the reason for a failure in the caller's buffer.
 *
 *   char reason[256];
 *   int systemError = 0;
 *   if (corvane_flip_file(argv[1], argv[2], CORVANE_TOP_TO_BOTTOM, CORVANE_EXACT, reason, sizeof reason,
 *                         &systemError) != CORVANE_FLIPPED)
 *       fprintf(stderr, "%s\n", reason);
 *
 * It is part of the static image library (link -lbmpimage, which is C++: pkg-config corvanebmpimage
 * gives the rest); the shared library CorvaneBMPFlip does not export it.
 */
#ifndef CORVANE_FLIP_C_H
#define CORVANE_FLIP_C_H

#include <stddef.h>

#ifdef __cplusplus
#define CORVANE_FLIP_C_NOEXCEPT noexcept
extern "C" {
#else
#define CORVANE_FLIP_C_NOEXCEPT
#endif

/* The directions: top-to-bottom, left-to-right, or both at once (turned half a turn). Any other value
 * is refused with CORVANE_UNKNOWN_DIRECTION. */
enum { CORVANE_TOP_TO_BOTTOM = 0, CORVANE_LEFT_TO_RIGHT = 1, CORVANE_BOTH_WAYS = 2 };

/* The two flips: the exact one keeps every byte of the file but the order of its pixels, for every
 * layout BMP files are written in (any value but 0 chooses it); the re-saving one writes the picture
 * as the library saves it (as BMPFlip and bmpflip --resave do), for the files the library reads. */
enum { CORVANE_RESAVE = 0, CORVANE_EXACT = 1 };

typedef enum corvane_flip_outcome {
    CORVANE_FLIPPED = 0,          /* the input was read and the mirrored file written */
    CORVANE_INPUT_REFUSED = 1,    /* the input is missing, unreadable, not a BMP file the flip takes, cut
                                     short (corvane_flip_file), a
                                     picture whose mirror would not fit a BMP file (4 GiB), or changed
                                     while it was read; nothing was written */
    CORVANE_OUTPUT_FAILED = 2,    /* the output could not be written completely; an existing output is
                                     left as it was, except one that must be written in place (see the
                                     README, "how a file is saved") */
    CORVANE_UNKNOWN_DIRECTION = 3 /* `direction` is none of the directions above; nothing was opened
                                     or written */
} corvane_flip_outcome;

/* Mirrors the BMP file at `inputPath` into `outputPath` (which may name the same file) in
 * `direction`, with the exact flip when `exact` is not 0, else the re-saving one. A file cut short
 * (fewer pixel bytes than its headers give, or a run-length stream that breaks off) is refused with
 * CORVANE_INPUT_REFUSED, as bmpflip refuses it; corvane_flip_file_filling below flips it.
 *
 * Paths: null-terminated; bytes as the system takes them on POSIX, UTF-8 on Windows. They are read
 * during the call only, never kept. A null or empty path names no file. On Windows the library opens
 * files through the C runtime's narrow calls, which read the ANSI code page: a path outside ASCII
 * reaches its file only where that code page is UTF-8 (activeCodePage UTF-8 in the program's
 * manifest); elsewhere it is refused, as the input or as the output, with that reason, rather than
 * opened under another name.
 *
 * `reason`, when not null, receives `reasonSize` bytes at most, always null-terminated (nothing is
 * written when `reasonSize` is 0): why the flip failed, in the format's words ("run-length
 * compression (RLE8)") or the system's ("No such file or directory"); an empty string once flipped.
 * A longer reason is cut at the last whole UTF-8 character that fits. The buffer stays the
 * caller's.
 *
 * `systemError`, when not null, receives the system's error number (errno) behind a failed open,
 * read or write, and 0 when flipped or when the failure is not the system's (a refused file).
 *
 * Threads: calls on different files may run at once; the library-wide settings (the pixel limit)
 * apply as for the C++ flips. No exception leaves the call, and it allocates nothing the caller
 * must free. */
corvane_flip_outcome corvane_flip_file(const char* inputPath, const char* outputPath, int direction, int exact,
                                       char* reason, size_t reasonSize, int* systemError) CORVANE_FLIP_C_NOEXCEPT;

/* The same, but a file cut short is flipped, as bmpflip --fill-missing flips it: the exact flip
 * writes its missing rows as zero bytes (a broken-off run-length stream ends where it breaks), the
 * re-saving one as loading fills them in. */
corvane_flip_outcome corvane_flip_file_filling(const char* inputPath, const char* outputPath, int direction, int exact,
                                               char* reason, size_t reasonSize,
                                               int* systemError) CORVANE_FLIP_C_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_FLIP_C_H */
