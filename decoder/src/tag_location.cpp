#include "tag_location.h"

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "colour_planes.h"
#include "correlation.h"
#include "debug_dump.h"
#include "grey_levels.h"
#include "image_resample.h"
#include "library_state.h"
#include "quadrilateral.h"
#include "ring_templates.h"
#include "tag_candidates.h"

namespace vexel {
namespace {

constexpr int kNotFound = 20;
constexpr std::array<int, 4> kRingTypesInOrder = {2, 3, 4, 6};

bool acceptable(MarkerSet& quad, int restriction) {
    if (validateMarkerQuad(&quad, 1) != 0) return false;
    if (restriction != 0) return false;
    return validateMarkerQuad(&quad, 2) == 0 && isAxisAligned(&quad) == 0;
}

// One picture the rings are searched on: a reduced copy of the page in image, or the page
// itself.
struct Stage {
    std::vector<uint8_t> image;
    const uint8_t* pixels = nullptr;
    int rows = 0;
    int cols = 0;
};

// The tag among the peaks of one ring type; the box, angle and corners as findTagAtScale.
int tagFromPeaks(const std::vector<ScorePeak>& highScores, int rows, int cols, int restriction,
                 int* left, int* top, int* right, int* bottom, float* angle, int corners[8]) {
    std::vector<Segment> segments;
    try {
        const std::vector<Point> peaks = collectPeaks(highScores);
        if (peaks.size() < 4) return kNotFound;
        segments = makeSegments(peaks);
    } catch (const std::bad_alloc&) {
        return 5;
    }
    sortCandidates(segments);
    filterCandidates(segments);

    for (size_t i = 0; i + 1 < segments.size(); i += 2) {
        MarkerSet quad = buildCandidate(segments[i], segments[i + 1], rows, cols);
        if (!acceptable(quad, restriction)) continue;
        const TagBox box = clampCandidate(quad, rows, cols);
        *left = box.left;
        *top = box.top;
        *right = box.right;
        *bottom = box.bottom;
        *angle = lineAngle(quad[0], quad[1]);
        for (int k = 0; k < 4; ++k) {
            corners[2 * k] = quad[k].x;
            corners[2 * k + 1] = quad[k].y;
        }
        return 0;
    }
    return kNotFound;
}

// The tag among the peaks of the ring types [first, last) of kRingTypesInOrder, their peaks from
// one pass over the image, tried in their order; kNotFound when none has it.
int searchTypes(const Stage& stage, size_t first, size_t last, int restriction,
                TagLocation* found) {
    constexpr size_t kTypes = kRingTypesInOrder.size();
    std::array<std::vector<ScorePeak>, kTypes> peaks;
    try {
        std::array<std::vector<uint8_t>, kTypes> templates;
        std::array<PeakRequest, kTypes> requests;
        for (size_t i = first; i < last; ++i) {
            templates[i] = tagRingTemplate(kRingTypesInOrder[i]);
            requests[i] = {templates[i].data(), templateSize(kRingTypesInOrder[i]), &peaks[i]};
        }
        if (correlationPeaksMany(requests.data() + first, static_cast<int>(last - first),
                                 stage.pixels, stage.rows, stage.cols,
                                 kLowestPeakLevel) != 0) {
            return 6;
        }
    } catch (const std::bad_alloc&) {
        return 5;
    }
    int result = kNotFound;
    for (size_t i = first; i < last && result == kNotFound; ++i) {
        int corners[8];
        result = tagFromPeaks(peaks[i], stage.rows, stage.cols, restriction, &found->left,
                              &found->top, &found->right, &found->bottom, &found->angle, corners);
    }
    return result;
}

// Runs the ring types on one reduced image; 0 when one of them found the tag. The types share
// one pass over the image (without debug dumps, which go type by type); on the first stage,
// where a tag is found most often, the first type goes alone, so that a tag it finds costs no
// pass of the others.
int searchStage(const Stage& stage, int restriction, int debug, bool firstTypeAlone,
                TagLocation* found) {
    int result = kNotFound;
    if (debug != 0 || stage.rows < 8 || stage.cols < 8) {
        for (int type : kRingTypesInOrder) {
            int corners[8];
            result = findTagAtScale(stage.pixels, stage.rows, stage.cols, restriction, debug,
                                    type, &found->left, &found->top, &found->right, &found->bottom,
                                    &found->angle, corners);
            if (result != kNotFound) break;
        }
        return result;
    }
    if (static_cast<int64_t>(stage.rows) * stage.cols > std::numeric_limits<int>::max()) return 5;
    size_t first = 0;
    if (firstTypeAlone) {
        result = searchTypes(stage, 0, 1, restriction, found);
        if (result != kNotFound) return result;
        first = 1;
    }
    return searchTypes(stage, first, kRingTypesInOrder.size(), restriction, found);
}

using Reduction = int (*)(const uint8_t*, int, int, uint8_t*);

int reduce(const uint8_t* grey, int height, int width, int factor, Reduction reduction,
           Stage* stage) {
    stage->rows = height / factor;
    stage->cols = width / factor;
    stage->image.resize(static_cast<size_t>(stage->rows) * stage->cols);
    stage->pixels = stage->image.data();
    return reduction(grey, height, width, stage->image.data());
}

}  // namespace

int findTagAtScale(const uint8_t* image, int rows, int cols, int restriction, int debug, int type,
                   int* left, int* top, int* right, int* bottom, float* angle, int corners[8]) {
    if (!image) return 1;
    if (rows < 8 || cols < 8 || type < 2 || type > 6) return 3;
    const int n = templateSize(type);
    const std::vector<uint8_t> tmpl = tagRingTemplate(type);
    if (static_cast<int64_t>(rows) * cols > std::numeric_limits<int>::max()) return 5;
    const int pixels = rows * cols;

    // Only the windows scoring 236 or more take part; the full score image is formed for the
    // debug dump alone.
    std::vector<ScorePeak> highScores;
    try {
        int& counter = libraryState().debugFileCounter;
        if (debug != 0) {
            dumpGray(debug,
                     formatDumpName("c:\\FindTag-aspassed-%dx%d-%d.raw", cols, rows, counter),
                     image, pixels);
            ++counter;
            std::vector<uint8_t> correlation(static_cast<size_t>(pixels));
            if (crossCorrelate(tmpl.data(), image, correlation.data(), rows, cols, n) != 0) {
                return 6;
            }
            dumpGray(debug, formatDumpName("c:\\FindTag-CrCorr-%d.raw", counter),
                     correlation.data(), pixels);
            ++counter;
        }
        if (correlationPeaks(tmpl.data(), image, rows, cols, n, kLowestPeakLevel, &highScores) !=
            0) {
            return 6;
        }
    } catch (const std::bad_alloc&) {
        return 5;
    }
    return tagFromPeaks(highScores, rows, cols, restriction, left, top, right, bottom, angle,
                        corners);
}

int findTag(const uint8_t* grey, int height, int width, int mode, int debug,
            TagLocation* location) {
    *location = {};
    if (!grey) return -1;
    if (height < 8 || width < 8) return -3;

    int restriction = 0;
    if (mode > 20) {
        restriction = 2;
        mode -= 20;
    }
    // Pixel counts are ints throughout; a picture beyond that cannot be worked on.
    if (static_cast<int64_t>(height) * width > std::numeric_limits<int>::max() / 3) return 1;
    const int pixels = height * width;
    // The stretched page, written without being filled first: a grey picture is stretched
    // straight into it.
    std::unique_ptr<uint8_t[]> work;
    try {
        work.reset(new uint8_t[static_cast<size_t>(pixels)]);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (mode == 2) {
        if (rgbToGrayGreen(grey, pixels, work.get()) != 0) return 1;
        if (grayAutoStretch(work.get(), pixels) != 0) return 1;
    } else if (grayAutoStretchInto(grey, pixels, work.get()) != 0) {
        return 1;
    }

    TagLocation found;
    auto report = [&](int sampling, auto scale) {
        location->sampling = sampling;
        location->angle = found.angle;
        location->left = scale(found.left);
        location->top = scale(found.top);
        location->right = scale(found.right);
        location->bottom = scale(found.bottom);
        return 0;
    };

    try {
        Stage stage;
        // The two-thirds image is the largest reduced one: one buffer of its size serves every
        // reduced stage.
        int resizedCols = 0, resizedRows = 0;
        if (resizedSize(width, height, 1500, &resizedCols, &resizedRows) != 0) return 1;
        stage.image.reserve(static_cast<size_t>(resizedRows) * resizedCols);
        if (reduce(work.get(), height, width, 2, halfResolution, &stage) != 0) return 2;
        dumpGray(debug, formatDumpName("c:\\findtag_halfres-%dx%d.raw", stage.cols, stage.rows),
                 stage.image.data(), stage.rows * stage.cols);
        if (searchStage(stage, restriction, debug, true, &found) == 0) {
            return report(2, [](int v) { return v * 2; });
        }

        stage.rows = resizedRows;
        stage.cols = resizedCols;
        stage.image.resize(static_cast<size_t>(stage.rows) * stage.cols);
        stage.pixels = stage.image.data();
        if (bilinearResample(work.get(), width, height, stage.image.data(), stage.cols,
                             stage.rows) != 0) {
            return 1;
        }
        if (searchStage(stage, restriction, debug, false, &found) == 0) {
            return report(1, [](int v) { return v * 3 / 2; });
        }

        if (reduce(work.get(), height, width, 4, quarterResolution, &stage) != 0) return 2;
        dumpGray(debug, formatDumpName("c:\\findtag_quartres-%dx%d.raw", stage.cols, stage.rows),
                 stage.image.data(), stage.rows * stage.cols);
        if (searchStage(stage, restriction, debug, false, &found) == 0) {
            return report(4, [](int v) { return v * 4; });
        }

        if (reduce(work.get(), height, width, 3, thirdResolution, &stage) != 0) return 2;
        dumpGray(debug, formatDumpName("c:\\findtag_onethirdres-%dx%d.raw", stage.cols, stage.rows),
                 stage.image.data(), stage.rows * stage.cols);
        if (searchStage(stage, restriction, debug, false, &found) == 0) {
            return report(3, [](int v) { return v * 3; });
        }

        stage.rows = height;
        stage.cols = width;
        stage.pixels = work.get();
        const int result = searchStage(stage, restriction, debug, false, &found);
        if (result == 0) return report(1, [](int v) { return v; });
        return result;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace vexel
