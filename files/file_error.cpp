/*
 * Maps errno values to the engine's numbered errors in one switch. Codes that mean the same to a
 * program share a case group.
 */
#include "files/file_error.h"

#include "core/errors.h"

#include <cerrno>

namespace zub {

void raise_file_error(int code)
{
    // No group needs a break, because raise does not return; code added here must keep to that.
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        raise(Error::FileNotFound);
    case ENAMETOOLONG:
        raise(Error::BadDirectory);
    case EMFILE:
    case ENFILE:
        raise(Error::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EBUSY:
    case EISDIR:
    case EBADF: // a write to a channel opened for reading
        raise(Error::AccessDenied);
    case EROFS:
        raise(Error::DiskReadOnly);
    case EEXIST:
        raise(Error::FileExists);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        raise(Error::DiskFull);
    case EIO:
        raise(Error::DiskFault);
    default:
        raise(Error::UnknownError);
    }
}

}
