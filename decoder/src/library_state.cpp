/*
 * Builds the one shared LibraryState on the first call.
 */
#include "library_state.h"

namespace vexel {

LibraryState& libraryState() {
    static LibraryState state;
    return state;
}

}  // namespace vexel
