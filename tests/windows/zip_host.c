/* A Windows host as a developer writes it against the zip: built with the zip's header and import
 * library alone, it calls BMPFlip and prints the answer.
 *
 *   zip_host.exe INPUT OUTPUT DIRECTION
 */
#include <stdio.h>
#include <wchar.h>

#include <CorvaneBMPFlip.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        fputs("usage: zip_host INPUT OUTPUT DIRECTION\n", stderr);
        return 2;
    }
    const int direction = (int)wcstol(argv[3], NULL, 10);
    printf("%d\n", BMPFlip(argv[1], argv[2], direction));
    return 0;
}
