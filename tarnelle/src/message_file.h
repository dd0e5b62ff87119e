// Steps shared by the file operations: reading a message file, taking its content, writing
// an output file. Each returns 0 or the operation's result code.
#pragma once

#include <cryptomsg/message.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarnelle {

// 11 cannot open, 12 (or decodeFailure) not a message; fileSize set once the file is read.
int readMessageFile(const char* path, std::optional<cryptomsg::SignedMessage>& message,
                    uint32_t* fileSize = nullptr, int decodeFailure = 12);

// 13 no attached content.
int messageContent(const cryptomsg::SignedMessage& message, std::vector<uint8_t>& content);

// 15 cannot open, 16 short write.
int writeOutputFile(const char* path, std::span<const uint8_t> bytes);

// 0, or -1 and the bytes left empty.
int readWholeFile(const char* path, std::vector<uint8_t>& bytes);

}  // namespace tarnelle
