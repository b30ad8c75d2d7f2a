#pragma once
// The print server's client library, opened when the printer is first used
// (see core/shared_library.h). Without it there is no print destination.

#include "core/shared_library.h"

#include <cups/cups.h>

#define ZUB_CUPS_FUNCTIONS(X)                                                                   \
    X(cupsGetNamedDest) X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo)                \
    X(cupsGetDestMediaDefault) X(cupsFindDestDefault) X(ippGetResolution) X(cupsCreateJob)      \
    X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument)

namespace zub {

ZUB_LIBRARY_TABLE(CupsLibrary, cups_library, "libcups.so.2", ZUB_CUPS_FUNCTIONS)

#define ZUB_CUPS_CALL(name) ZUB_LIBRARY_CALL(cups_library, name)
ZUB_CUPS_FUNCTIONS(ZUB_CUPS_CALL)
#undef ZUB_CUPS_CALL

}
