// The archiver's result for a failed DOS file operation.
#pragma once

#include "platform/dos_errors.h"
#include "unizip/unizip.h"

namespace unizip {

// dos_error: the DOS error number the operation left; otherwise_result: what any other
// error means for this operation (a failed read is not a failed write).
inline int result_from_dos_error(int dos_error, int otherwise_result) {
  switch (dos_error) {
    case DOS_ENOFILE: return UNIZIP_E_NOFILE;
    case DOS_ENOPATH: return UNIZIP_E_NOPATH;
    case DOS_EACCES: return UNIZIP_E_ACCESS;
    default: return otherwise_result;
  }
}

}  // namespace unizip
