// Scanners: the list of sources and grey scans from one of them.
// Every scan is grey with 256 levels at a requested resolution, of the whole bed or of an area
// given in millimetres from the bed's top-left corner. The resolution the device granted is read
// back and returned with the picture, which holds that many pixels per inch.
// Acquisition calls a pump often (between blocks of data): the caller lets its window paint there
// and returns false to cancel the scan, which then ends without a picture.
// A device that cannot scan in grey, cannot set the resolution, or has no area options when an
// area is asked for is reported by ScannerError with its kind, as are the device's own failures;
// nothing here crashes on what a device reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform {

enum class ScannerErrorKind : uint8_t {
    NoSuchSource,   // index outside the list
    OpenFailed,     // the device would not open
    NoGreyMode,     // no grey scan mode
    NoResolution,   // no settable resolution
    NoArea,         // an area was asked for and the device has no area options
    DeviceFailed,   // the device reported a failure while scanning
    BadData,        // what the device sent cannot be a picture (format, size beyond the limits)
};

class ScannerError : public std::runtime_error {
  public:
    ScannerError(ScannerErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    ScannerErrorKind Kind() const { return kind_; }

  private:
    ScannerErrorKind kind_;
};

// Millimetres from the top-left corner of the bed.
struct ScanAreaMm {
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr double kMmPerInch = 25.4;

// An area given in inches (the way scan layouts are reckoned), negative left or top taken as 0.
ScanAreaMm AreaFromInches(double left, double top, double right, double bottom);

struct ScanSettings {
    int dpi = 300;
    std::optional<ScanAreaMm> area;  // none: the whole bed
};

struct ScannedPicture {
    Bitmap picture;  // Grey8
    double dpiX = 0;
    double dpiY = 0;
};

// Called during acquisition; false cancels.
using ScanPump = std::function<bool()>;

class ScannerDevice {
  public:
    virtual ~ScannerDevice() = default;
    // One scan; nullopt when the pump cancelled it. Throws ScannerError.
    virtual std::optional<ScannedPicture> Acquire(const ScanSettings& settings, const ScanPump& pump) = 0;
};

class ScannerSources {
  public:
    virtual ~ScannerSources() = default;
    // The names of the sources, in the order the system lists them (listed anew at each call).
    virtual std::vector<std::string> Names() const = 0;
    // Opens source index of the last listing (made now when there was none). The device must be
    // released before this object. Throws ScannerError.
    virtual std::unique_ptr<ScannerDevice> Open(size_t index) = 0;
};

// The scanners of the system, through SANE (its configuration folder is the one SANE_CONFIG_DIR
// names, when set). One such object at a time in the process: making a second, on any thread,
// waits until the first is gone.
std::unique_ptr<ScannerSources> OpenSystemScanners();

}  // namespace vexel::platform
