#pragma once

// The whole public face of the image library in one include: the image object with its BMP reading
// and writing and colour tables (bmp_image.h), the header records and probes, pixel copies, the
// resampler, the warnings switch and the library-wide pixel limit.

#include "bmp_headers.h"
#include "bmp_image.h"
#include "header_probes.h"
#include "pixel.h"
#include "pixel_copy.h"
#include "pixel_limit.h"
#include "rescale.h"
#include "warnings.h"
