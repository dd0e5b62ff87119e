// The scanners the main window scans with: the system's, or for a test a scanner of its own.
#pragma once

#include <functional>
#include <memory>

#include "vexel/scanner/Scanner.h"

namespace vexel::ui {

using ScannerFactory = std::function<std::unique_ptr<platform::ScannerSources>()>;

// An empty factory puts the system's scanners back.
void SetScannerFactory(ScannerFactory factory);
// Made anew for every scan, as a scanner list that was changed meanwhile must be seen.
std::unique_ptr<platform::ScannerSources> OpenScanners();

}  // namespace vexel::ui
