// The read-only version record of the shared object: the version block as text, for
// platforms whose library files carry no version resource. It sits in a section of its own,
// ".corvane_version", so `objdump -s -j .corvane_version` or `strings` shows it. Nothing reads it
// at run time; `used` keeps the compiler from dropping it.

#include "version_info.h"

#define CORVANE_STRINGIZE_VALUE(value) #value
#define CORVANE_STRINGIZE(value) CORVANE_STRINGIZE_VALUE(value)

namespace {

[[gnu::used, gnu::section(".corvane_version")]] constexpr char kVersionRecord[] =
    "CorvaneBMPFlip version record\n"
    "FixedFileVersion=" CORVANE_STRINGIZE(CORVANE_VERSION_MAJOR) "." CORVANE_STRINGIZE(
        CORVANE_VERSION_MINOR) "." CORVANE_STRINGIZE(CORVANE_VERSION_PATCH) "." CORVANE_STRINGIZE(CORVANE_VERSION_BUILD) "\n"
    "FixedProductVersion=" CORVANE_STRINGIZE(CORVANE_VERSION_MAJOR) "." CORVANE_STRINGIZE(
        CORVANE_VERSION_MINOR) "." CORVANE_STRINGIZE(CORVANE_VERSION_PATCH) "." CORVANE_STRINGIZE(CORVANE_VERSION_BUILD) "\n"
    "FileType=dynamic library\n"
    "Translation=0409 04B0\n"
    "CompanyName=" CORVANE_VERSION_COMPANY_NAME "\n"
    "FileDescription=" CORVANE_VERSION_FILE_DESCRIPTION "\n"
    "FileVersion=" CORVANE_VERSION_FILE_VERSION "\n"
    "InternalName=" CORVANE_VERSION_INTERNAL_NAME "\n"
    "LegalTrademarks=" CORVANE_VERSION_LEGAL_TRADEMARKS "\n"
    "OriginalFilename=" CORVANE_VERSION_ORIGINAL_FILENAME "\n"
    "ProductName=" CORVANE_VERSION_PRODUCT_NAME "\n"
    "ProductVersion=" CORVANE_VERSION_PRODUCT_VERSION "\n"
    "OLESelfRegister=" CORVANE_VERSION_OLE_SELF_REGISTER "\n";

}  // namespace
