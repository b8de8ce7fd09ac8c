/* Mirrors a BMP file with BMPFlip, from C.
 *
 *   flip_c INPUT OUTPUT [DIRECTION]
 *
 * DIRECTION is 0 (top-to-bottom, the default) or 1 (left-to-right). BMPFlip takes UTF-16 paths, so
 * the UTF-8 command-line arguments are converted first. flip_file.c takes the arguments as they are,
 * through the image library's corvane_flip_file, and prints the reason when a flip fails. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <CorvaneBMPFlip.h>

/* How many bytes the UTF-8 sequence starting with `lead` has; 0 for a byte that starts none. */
static size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    return 0;
}

/* The UTF-8 text as a null-terminated UTF-16 string the caller frees, or NULL when the text is not
 * UTF-8 or memory runs out. Overlong forms are let through: this is an example, not a validator. */
static BMPFlipChar* Utf8ToUtf16(const char* text) {
    const size_t length = strlen(text);
    /* Each UTF-16 unit comes from at least one byte, so length + 1 units always suffice. */
    BMPFlipChar* out = malloc((length + 1) * sizeof *out);
    size_t used = 0;
    size_t index = 0;
    if (out == NULL) return NULL;
    while (index < length) {
        const unsigned char* bytes = (const unsigned char*)text + index;
        const size_t sequence = SequenceLength(bytes[0]);
        if (sequence == 0 || index + sequence > length) break;
        unsigned long codePoint = sequence == 1 ? bytes[0] : bytes[0] & (0x7Fu >> sequence);
        size_t next = 1;
        for (; next < sequence && (bytes[next] & 0xC0) == 0x80; ++next) {
            codePoint = (codePoint << 6) | (bytes[next] & 0x3Fu);
        }
        if (next < sequence) break;
        if (codePoint >= 0x10000) { /* beyond 16 bits: a surrogate pair */
            codePoint -= 0x10000;
            out[used++] = (BMPFlipChar)(0xD800 + (codePoint >> 10));
            out[used++] = (BMPFlipChar)(0xDC00 + (codePoint & 0x3FF));
        } else {
            out[used++] = (BMPFlipChar)codePoint;
        }
        index += sequence;
    }
    if (index < length) {
        free(out);
        return NULL;
    }
    out[used] = 0;
    return out;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s INPUT OUTPUT [DIRECTION]\n", argv[0]);
        return 2;
    }
    const int direction = argc == 4 ? atoi(argv[3]) : FlipVertical;
    BMPFlipChar* input = Utf8ToUtf16(argv[1]);
    BMPFlipChar* output = Utf8ToUtf16(argv[2]);
    int result = 0;
    if (input != NULL && output != NULL) result = BMPFlip(input, output, direction);
    free(input);
    free(output);

    switch (result) {
        case FlipFinished: printf("flipped %s into %s\n", argv[1], argv[2]); return 0;
        case FlipLoadFailed: fprintf(stderr, "cannot read %s as a BMP file (result %d)\n", argv[1], result); return 1;
        case FlipSaveFailed: fprintf(stderr, "cannot write %s (result %d)\n", argv[2], result); return 1;
        default: fprintf(stderr, "the paths are not UTF-8\n"); return 2;
    }
}
