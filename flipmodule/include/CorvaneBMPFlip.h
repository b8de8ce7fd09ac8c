/* CorvaneBMPFlip: mirror a BMP file top-to-bottom or left-to-right.
 *
 * BMPFlip reads the BMP file at inputPath (1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed),
 * mirrors it in the given direction and writes the result to outputPath, which is created or
 * replaced. The input and output may name the same file. Paths are null-terminated UTF-16 strings
 * (wchar_t on Windows, char16_t elsewhere); they are neither modified nor kept.
 *
 * direction: FlipVertical (0) mirrors top-to-bottom, FlipHorizontal (1) left-to-right;
 * any other value writes the picture unmirrored.
 *
 * Result:
 *   FlipFinished   (999) the input was read and the mirrored file written;
 *   FlipLoadFailed (222) the input is missing, unreadable or not an accepted BMP file (a read
 *                        that fails is never taken as the end of the file); nothing was written;
 *   FlipSaveFailed (333) the output could not be written completely, or the mirrored file would
 *                        not fit the 32-bit size fields of a BMP file (4 GiB; answered before the
 *                        pixels are read). An existing regular output file is left as it was, with
 *                        one exception: a file that must be written in place (its folder takes no
 *                        temporary file from the caller, or does not let the caller replace it).
 *                        Room for it is reserved before its first byte changes, so a full disk or
 *                        a file-size limit leaves it as it was; but a read or write that fails
 *                        midway (and a full disk where the file system cannot reserve room) leaves
 *                        it partly rewritten, and 333 is answered, also when the input's read
 *                        failed. A pipe, a device or a descriptor named through /dev or /proc may
 *                        have received part of it.
 *
 * Each call keeps all its state on its own; concurrent calls on different files are safe.
 */
#ifndef CORVANE_BMP_FLIP_H
#define CORVANE_BMP_FLIP_H

#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t BMPFlipChar;
#define BMPFLIP_CALL __stdcall
#if defined(CORVANE_BMP_FLIP_BUILDING)
#define BMPFLIP_API __declspec(dllexport)
#else
#define BMPFLIP_API __declspec(dllimport)
#endif
#else
#if defined(__cplusplus)
typedef char16_t BMPFlipChar;
#else
#include <uchar.h>
typedef char16_t BMPFlipChar;
#endif
#define BMPFLIP_CALL
#define BMPFLIP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum BMPFlipDirection { FlipVertical = 0, FlipHorizontal = 1 };

enum BMPFlipResult { FlipLoadFailed = 222, FlipSaveFailed = 333, FlipFinished = 999 };

BMPFLIP_API int BMPFLIP_CALL BMPFlip(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath, int direction);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_BMP_FLIP_H */
