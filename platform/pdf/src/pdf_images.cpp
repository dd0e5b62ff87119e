/*
 * Finds the images of a PDF through qpdf and takes them out one at a time. FromData parses the
 * bytes and walks the resources of the pages in order, keeping the object and generation number of
 * each image. Extract finds an id in that list, checks the size in the dictionary, and then either
 * keeps and decodes JPEG data or unpacks samples for SamplesToBitmap. Trouble while opening throws
 * PdfError; trouble with a single image comes back as its note, so the other images stay
 * available.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>
#include <string>

#include "bounded_sink.h"
#include "image_samples.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexel/pdf/PdfImages.h"

namespace vexel::platform {

namespace {

using detail::BoundedSink;
using detail::SampleLayout;

// Collects the image objects of one resource dictionary, descending into form objects.
class ImageCollector {
  public:
    // Page resources are depth 0 and each form adds one. Entries that are not dictionaries or
    // streams are passed over without an error, so a damaged resource does not hide the images
    // beside it.
    void Walk(QPDFObjectHandle resources, int depth) {
        if (!resources.isDictionary()) return;
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary()) return;
        for (const std::string& key : xobjects.getKeys()) {
            QPDFObjectHandle x = xobjects.getKey(key);
            if (!x.isStream()) continue;
            const QPDFObjGen og = x.getObjGen();
            QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
            if (subtype.isNameAndEquals("/Image")) {
                // An image shared by several pages is listed once, at its first use. Both vectors
                // grow together, so one index names the same object in each.
                if (seenImages_.insert(og).second) {
                    ids.push_back(og.getObj());
                    generations.push_back(og.getGen());
                }
            } else if (subtype.isNameAndEquals("/Form") && depth < kMaxFormDepth &&
                       seenForms_.insert(og).second) {
                // The seen set ends the recursion for a form that contains itself. The depth is
                // tested before the insertion, so a form met too deep is not marked as seen and
                // can still be walked from a shallower place.
                Walk(x.getDict().getKey("/Resources"), depth + 1);
            }
        }
    }

    std::vector<int> ids;
    std::vector<int> generations;

  private:
    std::set<QPDFObjGen> seenImages_;
    std::set<QPDFObjGen> seenForms_;
};

// Keys such as /Filter may hold one value or an array of them; both become a list here. A missing
// key reads as null and gives an empty list.
std::vector<QPDFObjectHandle> AsList(QPDFObjectHandle value) {
    if (value.isArray()) return value.getArrayAsVector();
    if (value.isNull()) return {};
    return {value};
}

// Missing, non-integer, negative and too large values all give nullopt. Zero passes, so a caller
// that needs a positive number checks for it.
std::optional<int> IntegerKey(QPDFObjectHandle dict, const std::string& key) {
    QPDFObjectHandle v = dict.getKey(key);
    if (!v.isInteger()) return std::nullopt;
    const long long n = v.getIntValue();
    if (n < 0 || n > INT32_MAX) return std::nullopt;
    return static_cast<int>(n);
}

// The number of colour components of a colour space other than an indexed one; 0 when unknown.
int ComponentsOf(QPDFObjectHandle space) {
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceGray" || name == "/CalGray" || name == "/G") return 1;
        if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/RGB") return 3;
        if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
        return 0;
    }
    if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName()) {
        const std::string family = space.getArrayItem(0).getName();
        if (family == "/CalGray") return 1;
        if (family == "/CalRGB") return 3;
        if (family == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
            // The count comes from the /N entry of the profile stream; the profile itself is not
            // read. Counts other than 1, 3 and 4 are treated as unknown.
            const auto n = IntegerKey(space.getArrayItem(1).getDict(), "/N");
            return n && (*n == 1 || *n == 3 || *n == 4) ? *n : 0;
        }
    }
    return 0;
}

// The layout of an image's samples, or a note saying why they cannot be read.
std::optional<SampleLayout> LayoutOf(QPDFObjectHandle dict, int width, int height, std::string& note) {
    SampleLayout layout;
    layout.width = width;
    layout.height = height;
    QPDFObjectHandle mask = dict.getKey("/ImageMask");
    layout.imageMask = mask.isBool() && mask.getBoolValue();
    // Entries that are not numbers are dropped. If the count left does not fit the components,
    // SamplesToBitmap uses its default range.
    for (QPDFObjectHandle d : AsList(dict.getKey("/Decode"))) {
        if (d.isNumber()) layout.decode.push_back(d.getNumericValue());
    }
    // A mask has one bit per pixel and no colour space, so neither key is looked at.
    if (layout.imageMask) {
        layout.bitsPerComponent = 1;
        layout.components = 1;
        return layout;
    }
    // A missing depth becomes 0, which SamplesToBitmap does not accept.
    layout.bitsPerComponent = IntegerKey(dict, "/BitsPerComponent").value_or(0);
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    // The third item of the array, the highest index, is not read: the length of the table decides
    // how many entries there are.
    if (space.isArray() && space.getArrayNItems() == 4 && space.getArrayItem(0).isName() &&
        (space.getArrayItem(0).getName() == "/Indexed" || space.getArrayItem(0).getName() == "/I")) {
        const int base = ComponentsOf(space.getArrayItem(1));
        QPDFObjectHandle lookup = space.getArrayItem(3);
        if (base != 1 && base != 3) {
            note = "indexed colour over an unsupported colour space";
            return std::nullopt;
        }
        std::string table;
        if (lookup.isString()) {
            table = lookup.getStringValue();
        } else if (lookup.isStream()) {
            // Indexes have at most 8 bits and the base at most 3 components, so a full table needs
            // 256 * 3 = 768 bytes and fits. A longer one ends in the same note as a damaged one.
            BoundedSink sink(256 * 4);
            bool attempted = false;
            try {
                if (!lookup.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true)) {
                    note = "damaged colour table";
                    return std::nullopt;
                }
            } catch (const std::exception&) {
                note = "damaged colour table";
                return std::nullopt;
            }
            table.assign(sink.Bytes().begin(), sink.Bytes().end());
        }
        layout.paletteComponents = base;
        layout.palette.assign(table.begin(), table.end());
        layout.components = 1;
        return layout;
    }
    layout.components = ComponentsOf(space);
    if (layout.components == 0) {
        note = "unsupported colour space";
        return std::nullopt;
    }
    return layout;
}

// Decodes stream through qpdf's decoders at level, keeping at most limit bytes; nullopt when a
// filter is one qpdf does not undo at that level, or the data is damaged or too long.
std::optional<std::vector<uint8_t>> Decoded(QPDFObjectHandle stream, qpdf_stream_decode_level_e level,
                                            size_t limit, std::string& note) {
    BoundedSink sink(limit);
    bool attempted = false;
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, &attempted, 0, level, true);
    } catch (const std::exception&) {
        ok = false;
    }
    // Overflow is tested first because a stream stopped by the sink also leaves ok false, and
    // would otherwise be reported as damaged.
    if (sink.Overflowed()) {
        note = "decoded data larger than the image";
        return std::nullopt;
    }
    if (!ok) {
        note = "damaged image data";
        return std::nullopt;
    }
    // With no decoding attempted, the sink holds the bytes still encoded. That is right only for a
    // stream without filters; for others the bytes must not pass as samples.
    if (!attempted && !AsList(stream.getDict().getKey("/Filter")).empty()) {
        note = "unsupported image coding";
        return std::nullopt;
    }
    return std::move(sink.Bytes());
}

}  // namespace

void detail::QpdfDelete::operator()(QPDF* pdf) const noexcept { delete pdf; }

PdfImages::PdfImages(QByteArray data, std::unique_ptr<QPDF> pdf)
    : data_(std::move(data)), pdf_(pdf.release()) {}
PdfImages::PdfImages(PdfImages&&) noexcept = default;
PdfImages& PdfImages::operator=(PdfImages&&) noexcept = default;
// The qpdf document is declared after data_ and so is destroyed before the bytes it reads from.
PdfImages::~PdfImages() = default;

PdfImages PdfImages::Open(const std::filesystem::path& file, int64_t maxBytes) {
    return FromData(ReadPdfFile(file, maxBytes));
}

PdfImages PdfImages::FromData(QByteArray data) {
    if (!data.left(1024).contains("%PDF-")) throw PdfError(PdfErrorKind::Damaged, "not a PDF file");
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    // The bytes move into the result before parsing, because qpdf keeps reading from the address
    // it is given. Returning the object later leaves that buffer in place.
    PdfImages images(std::move(data), nullptr);
    try {
        pdf->processMemoryFile("PDF file", images.data_.constData(),
                               static_cast<size_t>(images.data_.size()), "");
        images.extractionAllowed_ = pdf->allowExtractAll();
        ImageCollector collector;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
            // getAttribute also finds resources inherited from a parent node of the page tree.
            // False asks for no private copy, since nothing is changed.
            collector.Walk(page.getAttribute("/Resources", false), 0);
        }
        images.ids_ = std::move(collector.ids);
        images.generations_ = std::move(collector.generations);
    } catch (const QPDFExc& e) {
        // QPDFExc is caught ahead of std::exception, its base, because only it carries the code
        // that tells a password problem from damage.
        if (e.getErrorCode() == qpdf_e_password) {
            throw PdfError(PdfErrorKind::Locked, "the PDF file needs a password");
        }
        throw PdfError(PdfErrorKind::Damaged, std::string("the PDF file cannot be read: ") + e.what());
    } catch (const std::exception& e) {
        throw PdfError(PdfErrorKind::Damaged, std::string("the PDF file cannot be read: ") + e.what());
    }
    // Reached only when parsing and collecting have succeeded; release() passes the document to
    // the member's own deleter.
    images.pdf_.reset(pdf.release());
    return images;
}

PdfImage PdfImages::Extract(int id) const {
    PdfImage image;
    image.id = id;
    const std::string name = "image " + std::to_string(id);
    // The position found here also selects the generation number, which qpdf needs together with
    // the id to name the object.
    const auto at = std::find(ids_.begin(), ids_.end(), id);
    if (at == ids_.end()) {
        image.note = name + " is not an image of the document";
        return image;
    }
    try {
        QPDFObjectHandle stream = pdf_->getObject(id, generations_[static_cast<size_t>(at - ids_.begin())]);
        QPDFObjectHandle dict = stream.getDict();
        const auto width = IntegerKey(dict, "/Width");
        const auto height = IntegerKey(dict, "/Height");
        if (!width || !height || *width == 0 || *height == 0) {
            image.note = name + " skipped: no valid size";
            return image;
        }
        // Set before the limit check, so that a refused image still tells its size.
        image.width = *width;
        image.height = *height;
        // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, more than an int holds.
        if (int64_t{*width} > kMaxBitmapSide || int64_t{*height} > kMaxBitmapSide ||
            int64_t{*width} * *height > kMaxBitmapPixels) {
            image.note = name + " of " + std::to_string(*width) + " x " + std::to_string(*height) +
                         " pixels skipped: beyond the picture limits";
            return image;
        }

        std::vector<QPDFObjectHandle> filters = AsList(dict.getKey("/Filter"));
        // Filters are undone in list order, so the last one says what the innermost data is. For
        // Flate followed by DCT, undoing Flate leaves a complete JPEG.
        const bool dct = !filters.empty() && filters.back().isName() &&
                         (filters.back().getName() == "/DCTDecode" || filters.back().getName() == "/DCT");
        std::string why;
        if (dct) {
            // Undo the filters in front of the DCT one (usually none) on a copy of the stream
            // that names only those.
            std::vector<QPDFObjectHandle> parms = AsList(dict.getKey("/DecodeParms"));
            filters.pop_back();
            // Parameters pair with filters by position, so those of the DCT filter go with it.
            // With DCT alone both lists end up empty, and the raw data passes through as it is.
            if (parms.size() > filters.size()) parms.resize(filters.size());
            QPDFObjectHandle front = QPDFObjectHandle::newStream(pdf_.get(), stream.getRawStreamData());
            QPDFObjectHandle frontDict = front.getDict();
            frontDict.replaceKey("/Filter", QPDFObjectHandle::newArray(filters));
            frontDict.replaceKey("/DecodeParms", QPDFObjectHandle::newArray(parms));
            // The length of a JPEG does not follow from its pixel size, so the limit is tied to
            // the whole PDF: a file of 1,000,000 bytes allows 2,004,096.
            auto jpeg = Decoded(front, qpdf_dl_specialized, static_cast<size_t>(data_.size()) * 2 + 4096, why);
            if (!jpeg) {
                image.note = name + " skipped: " + why;
                return image;
            }
            // Decoding comes before the move, which empties the buffer, and the type is set last,
            // once a picture exists.
            image.picture = DecodeImage(*jpeg, ImageFileType::Jpeg);
            image.jpeg = std::move(*jpeg);
            image.type = PdfImageType::Jpeg;
        } else {
            const auto layout = LayoutOf(dict, *width, *height, why);
            if (!layout) {
                image.note = name + " skipped: " + why;
                return image;
            }
            // The extra 4096 bytes let through streams that run a little past their last row. An
            // RGB image of 100 x 50 at 8 bits needs 15,000 bytes and may decode to 19,096.
            auto samples = Decoded(stream, qpdf_dl_specialized,
                                   static_cast<size_t>(detail::SampleBytes(*layout)) + 4096, why);
            if (!samples) {
                image.note = name + " skipped: " + why;
                return image;
            }
            image.picture = detail::SamplesToBitmap(*samples, *layout);
            image.type = PdfImageType::Bitmap;
        }
        // The decoded picture has the last word on the size, as a JPEG may differ from its
        // dictionary.
        image.width = image.picture.Width();
        image.height = image.picture.Height();
    } catch (const std::exception& e) {
        // Drops whatever was filled in before the failure, so an Unsupported image carries no
        // picture or JPEG data. The size from the dictionary stays if it was already read.
        image.type = PdfImageType::Unsupported;
        image.picture = Bitmap();
        image.jpeg.clear();
        image.note = name + " skipped: " + e.what();
    }
    return image;
}

}  // namespace vexel::platform
