// The fixed English texts of chain status bits, time validity and error codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnelle {

// The text of one exact status value of kind 'C' (info bits), 'T' (error bits) or 'V' (time
// validity); nullopt for another kind.
std::optional<std::string_view> statusText(uint32_t value, char kind);

// The text of an error code; nullopt for 0.
std::optional<std::string_view> errorText(uint32_t code);

// The lines the chain printout uses for the error and the info bits of a chain.
std::string_view chainErrorLine(uint32_t errorStatus);
std::string_view chainInfoLine(uint32_t infoStatus);

}  // namespace tarnelle
