// The calling thread's last error, kept in the platform's numbering so that callers can turn
// it into the platform's texts. Every operation of this layer that fails sets it.
#pragma once

#include <cstdint>

namespace cryptomsg {

enum class ErrorCode : uint32_t {
    None = 0,
    FileNotFound = 2,
    InvalidHandle = 6,
    InvalidParameter = 87,
    OutOfMemory = 0x8007000E,
    InvalidArgument = 0x80070057,
    BadHash = 0x80090002,
    BadKey = 0x80090003,
    BadSignature = 0x80090006,
    BadType = 0x8009000A,
    NoKey = 0x8009000D,
    Fail = 0x80090020,
    UnknownAlgorithm = 0x80091002,
    InvalidMessageType = 0x80091004,
    UnexpectedEncoding = 0x80091005,
    HashValue = 0x80091007,
    SignerNotFound = 0x8009100E,
    BadEncode = 0x80092002,
    NotFound = 0x80092004,
};

ErrorCode lastError();
void setLastError(ErrorCode code);

}  // namespace cryptomsg
