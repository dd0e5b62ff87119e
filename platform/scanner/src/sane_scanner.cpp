// The scanners of the system over SANE.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "scan_options.h"
#include "vexel/scanner/Scanner.h"

namespace vexel::platform {

namespace {

using detail::AllowedValues;

// sane_strstatus covers the codes SANE defines; a null text falls back to the bare number, so the
// error message still tells which status came back.
std::string StatusText(SANE_Status status) {
    const char* text = sane_strstatus(status);
    return text ? text : "unknown status " + std::to_string(static_cast<int>(status));
}

// Pairs the index that sane_control_option takes with the descriptor that says how to read the
// value. The descriptor belongs to the backend, so it is not freed here.
struct Option {
    SANE_Int index;
    const SANE_Option_Descriptor* d;
};

// Owns one open SANE handle from construction until sane_close in the destructor; a copy would
// close the same handle twice, hence the deleted copy operations. Acquire sets the options and
// then scans, throwing ScannerError on failure and returning nullopt when the scan is cancelled.
class SaneDevice final : public ScannerDevice {
  public:
    explicit SaneDevice(SANE_Handle handle) : handle_(handle) {}
    ~SaneDevice() override { sane_close(handle_); }
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    // The order of the steps matters. The mode goes first because it can change which depths and
    // resolutions the device offers, and the area goes last because edges in pixels are worked out
    // from the resolution the device granted, not the one asked for.
    std::optional<ScannedPicture> Acquire(const ScanSettings& settings, const ScanPump& pump) override {
        SetGreyMode();
        if (auto depth = Find(SANE_NAME_BIT_DEPTH); depth && IsNumber(*depth)) {
            const auto allowed = Allowed(*depth);
            // Depth is touched only when exactly 8 is on offer. A list of 1 and 16 yields 1 as the
            // nearest to 8, so the device keeps its own depth, and FrameToGrey copes with either.
            if (detail::NearestAllowed(allowed, 8) == 8) SetNumber(*depth, 8);
        }
        const double dpi = SetResolution(settings.dpi);
        SetArea(settings.area, dpi);
        return Scan(dpi, pump);
    }

  private:
    // Options are looked up by name each time: setting one may change the others.
    std::optional<Option> Find(const char* name) const {
        // Option 0 holds the number of options, itself included, which is why the search below
        // starts at 1.
        const SANE_Option_Descriptor* first = sane_get_option_descriptor(handle_, 0);
        SANE_Int count = 0;
        if (!first || sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) {
            return std::nullopt;
        }
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            // Group headings may have no name, and an inactive or read-only option would refuse a
            // new value, so these count as not found.
            if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
                SANE_OPTION_IS_SETTABLE(d->cap)) {
                return Option{i, d};
            }
        }
        return std::nullopt;
    }

    // The size test leaves out options that hold a vector of words: SetNumber passes the address
    // of a single word, and a longer value would run past it.
    static bool IsNumber(const Option& o) {
        return (o.d->type == SANE_TYPE_INT || o.d->type == SANE_TYPE_FIXED) &&
               o.d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
    }

    // SANE fixed-point words carry 16 fractional bits: the word 4915200 stands for 75.0. Integer
    // options hold the value itself.
    static double FromWord(const Option& o, SANE_Word w) {
        return o.d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
    }

    // An option with no numeric constraint comes back with no bounds and an empty list, which
    // NearestAllowed treats as leave to take any value.
    static AllowedValues Allowed(const Option& o) {
        AllowedValues allowed;
        if (o.d->constraint_type == SANE_CONSTRAINT_RANGE && o.d->constraint.range) {
            allowed.min = FromWord(o, o.d->constraint.range->min);
            allowed.max = FromWord(o, o.d->constraint.range->max);
            allowed.quant = FromWord(o, o.d->constraint.range->quant);
        } else if (o.d->constraint_type == SANE_CONSTRAINT_WORD_LIST && o.d->constraint.word_list) {
            // The first word of a SANE word list is its length: 3, 75, 150, 300 means the three
            // values after the 3. The clamp bounds the loop when a backend reports a negative or
            // huge count.
            const SANE_Int n = std::clamp<SANE_Int>(o.d->constraint.word_list[0], 0, 4096);
            for (SANE_Int i = 1; i <= n; ++i) allowed.list.push_back(FromWord(o, o.d->constraint.word_list[i]));
        }
        return allowed;
    }

    // Sets the nearest allowed value and returns the value the device kept.
    double SetNumber(const Option& o, double wanted) {
        const double value = detail::NearestAllowed(Allowed(o), wanted);
        SANE_Word w = o.d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
        SANE_Int info = 0;
        const SANE_Status status = sane_control_option(handle_, o.index, SANE_ACTION_SET_VALUE, &w, &info);
        if (status != SANE_STATUS_GOOD) {
            throw ScannerError(ScannerErrorKind::DeviceFailed,
                               std::string("the scanner refused ") + o.d->name + ": " + StatusText(status));
        }
        // The value is read back because a device may round what it was given and still report
        // success. If reading fails, the value sent is the best answer there is.
        SANE_Word kept = 0;
        if (sane_control_option(handle_, o.index, SANE_ACTION_GET_VALUE, &kept, nullptr) != SANE_STATUS_GOOD) {
            return value;
        }
        return FromWord(o, kept);
    }

    // Leaves the list of modes empty when there is no usable mode option. PickGreyMode then finds
    // nothing, so mode is dereferenced below only when it holds an option.
    void SetGreyMode() {
        const auto mode = Find(SANE_NAME_SCAN_MODE);
        std::vector<std::string> modes;
        if (mode && mode->d->type == SANE_TYPE_STRING && mode->d->constraint_type == SANE_CONSTRAINT_STRING_LIST &&
            mode->d->constraint.string_list) {
            // SANE ends the string list with a null pointer; the count is a second stop.
            for (const SANE_String_Const* s = mode->d->constraint.string_list; *s && modes.size() < 256; ++s) {
                modes.emplace_back(*s);
            }
        }
        const auto grey = detail::PickGreyMode(modes);
        if (!grey || mode->d->size <= 0) {
            throw ScannerError(ScannerErrorKind::NoGreyMode, "the scanner offers no grey scan mode");
        }
        // The backend expects a buffer as large as the option declares, not as long as the string.
        // At most size - 1 bytes are copied, so a terminator remains: with size 5, "Gray" fills
        // four bytes and the fifth stays zero.
        std::vector<char> value(static_cast<size_t>(mode->d->size), '\0');
        std::memcpy(value.data(), grey->data(), std::min(grey->size(), value.size() - 1));
        const SANE_Status status =
            sane_control_option(handle_, mode->index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        if (status != SANE_STATUS_GOOD) {
            throw ScannerError(ScannerErrorKind::NoGreyMode, "the scanner refused the grey mode: " + StatusText(status));
        }
    }

    // Returns the resolution the device kept, which can differ from dpi: asking for 200 where 75,
    // 150 and 300 are offered gives 150. SetArea and the finished picture must use this value, or
    // sizes in millimetres come out wrong.
    double SetResolution(int dpi) {
        const auto resolution = Find(SANE_NAME_SCAN_RESOLUTION);
        if (!resolution || !IsNumber(*resolution)) {
            throw ScannerError(ScannerErrorKind::NoResolution, "the scanner's resolution cannot be set");
        }
        const double granted = SetNumber(*resolution, dpi);
        if (!(granted > 0)) {
            throw ScannerError(ScannerErrorKind::NoResolution, "the scanner granted no usable resolution");
        }
        return granted;
    }

    // Without an area, a device whose edges cannot all be set is left as it is. With one, the same
    // device is an error, since the scan would cover something other than what was asked for.
    void SetArea(const std::optional<ScanAreaMm>& area, double dpi) {
        static constexpr std::array<const char*, 4> kNames = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y,
                                                             SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
        // All four edges are looked up before one is set, so a device lacking an edge is noticed
        // while its area is still unchanged.
        std::array<std::optional<Option>, 4> options;
        for (size_t i = 0; i < 4; ++i) options[i] = Find(kNames[i]);
        const bool complete = std::all_of(options.begin(), options.end(), [](const auto& o) {
            return o && IsNumber(*o) && (o->d->unit == SANE_UNIT_MM || o->d->unit == SANE_UNIT_PIXEL);
        });
        if (!area) {
            // The whole bed, when the device lets it be chosen.
            if (!complete) return;
            for (size_t i = 0; i < 4; ++i) {
                const AllowedValues allowed = Allowed(*options[i]);
                // The first two names are the left and top edges and take the lower bound; the
                // other two take the upper. An option with a word list has no bounds, so 0 and 1e6
                // steer NearestAllowed to the entries closest to them.
                const double edge = i < 2 ? allowed.min.value_or(0) : allowed.max.value_or(1e6);
                SetNumber(*Find(kNames[i]), edge);
            }
            return;
        }
        if (!complete) {
            throw ScannerError(ScannerErrorKind::NoArea, "the scanner's scan area cannot be set");
        }
        const std::array<double, 4> mm = {area->left, area->top, area->right, area->bottom};
        for (size_t i = 0; i < 4; ++i) {
            const auto o = Find(kNames[i]);
            if (!o) throw ScannerError(ScannerErrorKind::NoArea, "the scanner's scan area cannot be set");
            // The unit is checked for each edge. An edge one inch in, at a granted 300 dpi, is
            // sent as 300 to a device that counts pixels and as plain millimetres to the others.
            SetNumber(*o, o->d->unit == SANE_UNIT_MM ? mm[i] : mm[i] / kMmPerInch * dpi);
        }
    }

    std::optional<ScannedPicture> Scan(double dpi, const ScanPump& pump) {
        // Nothing has started yet, so stopping here needs no sane_cancel.
        if (pump && !pump()) return std::nullopt;
        const SANE_Status started = sane_start(handle_);
        // Every started scan ends with sane_cancel, also after its last frame.
        struct CancelOnExit {
            // Being a destructor, this also covers the early returns and the exceptions below.
            SANE_Handle h;
            ~CancelOnExit() { sane_cancel(h); }
        } cancel{handle_};
        // A cancel reported by the device is treated like one from the pump: no picture and no
        // error.
        if (started == SANE_STATUS_CANCELLED) return std::nullopt;
        if (started != SANE_STATUS_GOOD) {
            throw ScannerError(ScannerErrorKind::DeviceFailed, "the scan did not start: " + StatusText(started));
        }
        SANE_Parameters p{};
        const SANE_Status got = sane_get_parameters(handle_, &p);
        if (got != SANE_STATUS_GOOD) {
            throw ScannerError(ScannerErrorKind::DeviceFailed, "no picture format from the scanner: " + StatusText(got));
        }
        // Three-pass devices send one frame per colour; last_frame is false for the first of them,
        // and nothing here would join the frames.
        if ((p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) || !p.last_frame) {
            throw ScannerError(ScannerErrorKind::BadData, "the scanner sent a picture in separate colour frames");
        }
        const detail::FrameLayout layout{p.format == SANE_FRAME_RGB, p.depth, p.pixels_per_line, p.bytes_per_line};
        // Must come before the division below: it guarantees pixelsPerLine is above zero.
        detail::CheckFrameLayout(layout);
        const int64_t maxLines = std::min<int64_t>(kMaxBitmapSide, kMaxBitmapPixels / layout.pixelsPerLine);
        if (p.lines > maxLines) {
            throw ScannerError(ScannerErrorKind::BadData, "the scanned picture would be too large");
        }
        // SANE reports -1 lines when the height is not known beforehand. The picture limit then
        // serves as the bound, while data grows only with what arrives. With 1650 lines of 1275
        // bytes the limit is 2103750 bytes.
        const int64_t lines = p.lines > 0 ? p.lines : maxLines;
        const size_t limit = static_cast<size_t>(lines * layout.bytesPerLine);

        std::vector<uint8_t> data;
        std::vector<SANE_Byte> block(64 * 1024);
        // The pump runs after each block rather than before the first: a cancel then never
        // meets a device that is still setting up its transfer.
        for (;;) {
            SANE_Int len = 0;
            const SANE_Status status =
                sane_read(handle_, block.data(), static_cast<SANE_Int>(block.size()), &len);
            // The normal end of a frame. Fewer rows than announced are accepted, because
            // FrameToGrey counts the rows from the data.
            if (status == SANE_STATUS_EOF) break;
            if (status == SANE_STATUS_CANCELLED) return std::nullopt;
            if (status != SANE_STATUS_GOOD) {
                throw ScannerError(ScannerErrorKind::DeviceFailed, "scanning failed: " + StatusText(status));
            }
            len = std::clamp<SANE_Int>(len, 0, static_cast<SANE_Int>(block.size()));
            // Surplus data is cut off when the height was announced; with an unknown height it
            // means the picture exceeds the limit, so the scan fails instead of returning part of
            // a page.
            if (data.size() + static_cast<size_t>(len) > limit) {
                if (p.lines > 0) {
                    // More than the announced lines: keep those.
                    data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(limit - data.size()));
                    break;
                }
                throw ScannerError(ScannerErrorKind::BadData, "the scanned picture is too large");
            }
            data.insert(data.end(), block.begin(), block.begin() + len);
            if (pump && !pump()) return std::nullopt;
        }
        return ScannedPicture{detail::FrameToGrey(data, layout), dpi, dpi};
    }

    SANE_Handle handle_;
};

// The devices SANE listed last, for every session of the process: listing probes every backend
// (buses, the network) and can take seconds, while opening a device by its name loads only its
// own backend. So a scan opens the device without listing anew.
struct DeviceList {
    // Guards the three fields below. ids and names run in parallel: the same index means the same
    // device in both.
    std::mutex mutex;
    // Set by the first listing, even one that failed, so Open does not probe again by itself.
    bool listed = false;
    std::vector<std::string> ids;
    std::vector<std::string> names;
};

DeviceList& Devices() {
    static DeviceList list;
    return list;
}

// SANE is one state per process: one session at a time, whatever thread it is made on; a
// second waits until the first has ended.
std::mutex& SessionMutex() {
    static std::mutex mutex;
    return mutex;
}

// Holds the process-wide SANE session for its whole life. Devices from Open must be destroyed
// before this object, because sane_exit ends the session their handles belong to.
class SaneSources final : public ScannerSources {
  public:
    SaneSources() : session_(SessionMutex()) {
        SANE_Int version = 0;
        // A failed start does not throw; List then leaves the list empty, and Names shows no
        // scanners.
        initialised_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~SaneSources() override {
        if (initialised_) sane_exit();
    }
    SaneSources(const SaneSources&) = delete;
    SaneSources& operator=(const SaneSources&) = delete;

    // Probes anew on each call, so a scanner plugged in since the last call appears. This also
    // renumbers the indices Open takes.
    std::vector<std::string> Names() const override {
        DeviceList& list = Devices();
        std::lock_guard lock(list.mutex);
        List(list);
        return list.names;
    }

    // The index refers to the latest listing, which may have been made by an earlier session. Id
    // and name are copied under the lock, which is released before the device is opened.
    std::unique_ptr<ScannerDevice> Open(size_t index) override {
        std::string id, name;
        {
            DeviceList& list = Devices();
            std::lock_guard lock(list.mutex);
            if (!list.listed) List(list);
            if (index >= list.ids.size()) {
                throw ScannerError(ScannerErrorKind::NoSuchSource, "no scanner " + std::to_string(index));
            }
            id = list.ids[index];
            name = list.names[index];
        }
        SANE_Handle handle = nullptr;
        const SANE_Status status = sane_open(id.c_str(), &handle);
        if (status != SANE_STATUS_GOOD || !handle) {
            throw ScannerError(ScannerErrorKind::OpenFailed,
                               "the scanner " + name + " would not open: " + StatusText(status));
        }
        return std::make_unique<SaneDevice>(handle);
    }

  private:
    // The caller must hold list.mutex. The old entries go first, so a failed listing leaves an
    // empty list and not a stale one. SANE_FALSE asks for network scanners as well as local ones.
    void List(DeviceList& list) const {
        list.listed = true;
        list.ids.clear();
        list.names.clear();
        const SANE_Device** devices = nullptr;
        if (!initialised_ || sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return;
        for (size_t i = 0; devices[i] && i < 1024; ++i) {
            const SANE_Device* d = devices[i];
            // Skipped before either vector grows, which keeps ids and names in step.
            if (!d->name) continue;
            list.ids.emplace_back(d->name);
            std::string label;
            if (d->vendor && *d->vendor) label += d->vendor;
            if (d->model && *d->model) label += (label.empty() ? "" : " ") + std::string(d->model);
            // The device name tells two scanners of the same model apart: vendor "Waiting", model
            // "Test backend" and name "vexelwait:0" give "Waiting Test backend (vexelwait:0)".
            list.names.push_back(label.empty() ? d->name : label + " (" + d->name + ")");
        }
    }

    // Members are destroyed after the destructor body, so the lock is still held while sane_exit
    // runs and the next session cannot start too early.
    std::unique_lock<std::mutex> session_;
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<ScannerSources> OpenSystemScanners() { return std::make_unique<SaneSources>(); }

}  // namespace vexel::platform
