/*
 * Holds one error code per thread, None at first, kept until the next setLastError on that thread.
 */
#include "cryptomsg/last_error.h"

namespace cryptomsg {

namespace {
thread_local ErrorCode threadLastError = ErrorCode::None;
}

ErrorCode lastError() { return threadLastError; }

void setLastError(ErrorCode code) { threadLastError = code; }

}  // namespace cryptomsg
