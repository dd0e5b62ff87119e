// The CA-list pins of the program, set at build time from the CMake cache.
#include "CAListChecks.h"

namespace vexel::payload {

const CaListPins& BuiltInCaListPins() {
    static const CaListPins pins{VEXEL_CA_LIST_PIN_QUALIFIED, VEXEL_CA_LIST_PIN_ADVANCED};
    return pins;
}

}  // namespace vexel::payload
