/* The library's version and the strings of its version block, in one place for the
 * Windows resource script and the read-only version record of the shared object. Plain C
 * preprocessor definitions: the resource compiler reads this file too. */
#ifndef CORVANE_BMP_FLIP_VERSION_INFO_H
#define CORVANE_BMP_FLIP_VERSION_INFO_H

#define CORVANE_VERSION_MAJOR 1
#define CORVANE_VERSION_MINOR 0
#define CORVANE_VERSION_PATCH 0
#define CORVANE_VERSION_BUILD 1

#define CORVANE_VERSION_COMPANY_NAME ""
#define CORVANE_VERSION_FILE_DESCRIPTION "CorvaneBMPFlip DLL"
#define CORVANE_VERSION_FILE_VERSION "1, 0, 0, 1"
#define CORVANE_VERSION_INTERNAL_NAME "CorvaneBMPFlip"
#define CORVANE_VERSION_LEGAL_TRADEMARKS ""
#define CORVANE_VERSION_ORIGINAL_FILENAME "CorvaneBMPFlip.DLL"
#define CORVANE_VERSION_PRODUCT_NAME "CorvaneBMPFlip Dynamic Link Library"
#define CORVANE_VERSION_PRODUCT_VERSION "1, 0, 0, 1"
#define CORVANE_VERSION_OLE_SELF_REGISTER ""

/* US English, Unicode (UTF-16): the version block's language and code page. */
#define CORVANE_VERSION_LANGUAGE 0x0409
#define CORVANE_VERSION_CODE_PAGE 1200

/* The string table's one entry. No code of the library loads it. */
#define CORVANE_STRING_SOCKETS_INIT_FAILED 101

#endif /* CORVANE_BMP_FLIP_VERSION_INFO_H */
