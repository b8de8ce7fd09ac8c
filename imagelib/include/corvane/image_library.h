#pragma once

// The whole public face of the image library in one include: the image object with its BMP reading
// and writing and colour tables (bmp_image.h), the check of a file (file_check.h), the flip of a
// file (flip.h), the header records and probes, pixel copies, the resampler, the warnings switch,
// the library-wide pixel limit and the library's version.
// Threads: each header says which of its calls may run at once. In short, calls on different images,
// files and streams may; one image takes one changing call at a time; the pixel limit and the
// warnings switch and handler are process-wide, and any thread may change them at any time.

#include <corvane/bmp_headers.h>
#include <corvane/bmp_image.h>
#include <corvane/file_check.h>
#include <corvane/flip.h>
#include <corvane/header_probes.h>
#include <corvane/pixel.h>
#include <corvane/pixel_copy.h>
#include <corvane/pixel_limit.h>
#include <corvane/rescale.h>
#include <corvane/stream_reading.h>
#include <corvane/version.h>
#include <corvane/warnings.h>
