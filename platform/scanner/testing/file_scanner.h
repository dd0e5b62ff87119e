// A scanner whose bed holds a picture: it scans the area asked for out of that picture at the
// resolution asked for, as a device would, and keeps the settings of every scan for the test to
// look at. Lets tests drive scans with a chosen page (a stamp page) through the scanner interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexel/bitmap/Bitmap.h"
#include "vexel/scanner/Scanner.h"

namespace vexel::platform::testing {

// Held through a shared_ptr by the sources and their devices, so a test can read the settings
// after the device is gone.
struct FileScannerLog {
    std::vector<ScanSettings> scans;
};

// Resamples the bed picture to the size the asked area has at the asked resolution. bedDpi ties
// bed pixels to millimetres and must not be zero: a bed 1000 pixels wide at 100 dpi is ten inches,
// and scanning all of it at 200 dpi gives 2000 pixels.
class FileScannerDevice final : public ScannerDevice {
  public:
    FileScannerDevice(Bitmap bed, double bedDpi, std::shared_ptr<FileScannerLog> log)
        : bed_(std::move(bed)), bedDpi_(bedDpi), log_(std::move(log)) {}

    std::optional<ScannedPicture> Acquire(const ScanSettings& settings, const ScanPump& pump) override {
        // Recorded before the pump is first asked, so a cancelled scan is in the log too.
        log_->scans.push_back(settings);
        const double bedWidthMm = bed_.Width() / bedDpi_ * kMmPerInch;
        const double bedHeightMm = bed_.Height() / bedDpi_ * kMmPerInch;
        ScanAreaMm area = settings.area.value_or(ScanAreaMm{0, 0, bedWidthMm, bedHeightMm});
        area.right = std::min(area.right, bedWidthMm);
        area.bottom = std::min(area.bottom, bedHeightMm);
        const double dpi = settings.dpi;
        // An area wholly beyond the bed has its right edge clipped to less than its left; the
        // floor of zero turns that into an empty picture.
        const int width = std::max(0, static_cast<int>(std::lround((area.right - area.left) / kMmPerInch * dpi)));
        const int height = std::max(0, static_cast<int>(std::lround((area.bottom - area.top) / kMmPerInch * dpi)));
        Bitmap out(width, height, PixelFormat::Grey8);
        const Bitmap grey = bed_.Converted(PixelFormat::Grey8);
        for (int y = 0; y < height; ++y) {
            // Asked at row 0 and every 64 rows after it, so a test can cancel part way through a
            // picture.
            if (pump && y % 64 == 0 && !pump()) return std::nullopt;
            // Takes the bed pixel under the centre of the output pixel, without blending. With the
            // bed at 100 dpi, a scan at 200 dpi and top at 0, row 3 gives 3.5 * 100 / 200 = 1.75,
            // so bed row 1.
            const int sy = static_cast<int>((area.top / kMmPerInch * dpi + y + 0.5) * bedDpi_ / dpi);
            auto row = out.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int sx = static_cast<int>((area.left / kMmPerInch * dpi + x + 0.5) * bedDpi_ / dpi);
                // Positions past the right or bottom edge, which rounding can produce, read as
                // white.
                row[static_cast<size_t>(x)] = sx < grey.Width() && sy < grey.Height() ? grey.PixelAt(sx, sy).g : 255;
            }
        }
        if (pump && !pump()) return std::nullopt;
        return ScannedPicture{std::move(out), dpi, dpi};
    }

  private:
    Bitmap bed_;
    double bedDpi_;
    std::shared_ptr<FileScannerLog> log_;
};

class FileScannerSources final : public ScannerSources {
  public:
    // The default argument is evaluated at each call, so sources made without a log do not share
    // one.
    FileScannerSources(Bitmap bed, double bedDpi, std::shared_ptr<FileScannerLog> log = std::make_shared<FileScannerLog>())
        : bed_(std::move(bed)), bedDpi_(bedDpi), log_(std::move(log)) {}

    std::vector<std::string> Names() const override { return {"Picture bed"}; }
    std::unique_ptr<ScannerDevice> Open(size_t index) override {
        if (index != 0) throw ScannerError(ScannerErrorKind::NoSuchSource, "no scanner " + std::to_string(index));
        // Every device opened gets the same log, which therefore gathers the scans of them all in
        // order.
        return std::make_unique<FileScannerDevice>(bed_, bedDpi_, log_);
    }
    const std::shared_ptr<FileScannerLog>& Log() const { return log_; }

  private:
    Bitmap bed_;
    double bedDpi_;
    std::shared_ptr<FileScannerLog> log_;
};

}  // namespace vexel::platform::testing
