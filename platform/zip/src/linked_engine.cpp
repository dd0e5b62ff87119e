// Programs and tests that link the library themselves use it directly.
#include "zip_engine.h"

namespace vexel::platform::zip::detail {

const ZipEngine& Engine() { return LinkedEngine(); }

}  // namespace vexel::platform::zip::detail
