/* Mirrors a BMP file from C99 with the image library's corvane_flip_file, and says why when it
 * cannot. The paths go in as the program got them: no conversion.
 *
 *   flip_file_c INPUT OUTPUT [--horizontal] [--resave]
 *
 * Exit status: 0 flipped, 1 the input refused, 3 the output failed, 2 bad arguments. */
#include <stdio.h>
#include <string.h>

#include <corvane/flip_c.h>

int main(int argc, char** argv) {
    int direction = CORVANE_TOP_TO_BOTTOM;
    int exact = CORVANE_EXACT;
    char reason[256];
    int systemError = 0;
    int optionsKnown = 1;
    int index;
    corvane_flip_outcome outcome;

    for (index = 3; index < argc; ++index) {
        if (strcmp(argv[index], "--horizontal") == 0) {
            direction = CORVANE_LEFT_TO_RIGHT;
        } else if (strcmp(argv[index], "--resave") == 0) {
            exact = CORVANE_RESAVE;
        } else {
            optionsKnown = 0;
        }
    }
    if (argc < 3 || !optionsKnown) {
        fprintf(stderr, "usage: %s INPUT OUTPUT [--horizontal] [--resave]\n", argv[0]);
        return 2;
    }

    outcome = corvane_flip_file(argv[1], argv[2], direction, exact, reason, sizeof reason, &systemError);
    switch (outcome) {
        case CORVANE_FLIPPED: printf("flipped %s into %s\n", argv[1], argv[2]); return 0;
        case CORVANE_INPUT_REFUSED: fprintf(stderr, "cannot read %s: %s\n", argv[1], reason); return 1;
        case CORVANE_OUTPUT_FAILED:
            fprintf(stderr, "cannot write %s: %s (error %d)\n", argv[2], reason, systemError);
            return 3;
        case CORVANE_UNKNOWN_DIRECTION: fprintf(stderr, "%s\n", reason); return 2;
    }
    return 3;
}
