/*
 * Decodes a scanned stamp by nested retries: the stamp is located and cut out, then the header and
 * after it the body are read, each over several grey attempts with several template sets inside an
 * attempt. The stages share the decoder state: the header leaves grid size, code type and error
 * correction layout there for the body, so the order is fixed. AttemptIndex is shared as well and
 * goes back to 0 before each stage. AbortDecoding ends the retry loops early. The last two
 * functions judge a picture without decoding it.
 */
#include "DecVexel.h"

#include <filesystem>
#include <string>

#include "CodeTypes.h"
#include "DecBody.h"
#include "DecECCTool.h"
#include "DecHeaderTool.h"
#include "DecSynImg.h"
#include "GenSymb.h"
#include "HeaderGridBound.h"
#include "ImageProcessingVxl.h"
#include "LogUtil.h"
#include "MainView.h"
#include "vexel/bitmap/ImageFiles.h"

namespace vexel::decoding {

namespace {

// The attempts run from 0 to this value inclusive, so five in all.
constexpr int kLastGreyAttempt = 4;
constexpr int kMinTagPictureWidth = 402;
constexpr int kMinTagPictureHeight = 25;

void processMessages() {
    if (shell::MainView* view = decoderState().View) view->ProcessMessages();
}

// The exit step of a decode, also when an error leaves it.
class DecodeExit {
  public:
    DecodeExit(uint16_t& customer, uint8_t& application)
        : customer_(customer), application_(application) {}
    ~DecodeExit() {
        // The caller's codes are overwritten on every exit, with what the state holds at that
        // moment, even when no header was read. The object keeps references, so both variables
        // must outlive it.
        DecoderState& s = decoderState();
        customer_ = s.CustomerCode;
        application_ = s.ApplicationCode;
        s.GrayMatrix.clear();
    }
    DecodeExit(const DecodeExit&) = delete;
    DecodeExit& operator=(const DecodeExit&) = delete;

  private:
    uint16_t& customer_;
    uint8_t& application_;
};

// The cut picture of a stamp found at a resolution the body cannot be read at.
void saveWrongSamplingPicture(const platform::Bitmap& picture) {
    const std::filesystem::path file = shell::LogDir() / "ImgDopoFindTagAndCrop.bmp";
    try {
        platform::SaveBmp(picture, file);
    } catch (const platform::BitmapError& e) {
        LogDetail(std::string("ImgDopoFindTagAndCrop.bmp non salvato: ") + e.what());
    }
}

void buildBodyTemplates(int set, uint8_t codeType, TemplateBank& templates, TemplateBank& centres) {
    // Both banks are emptied first, because not every case fills both: the cell patterns leave
    // centres empty and do not depend on set. An unknown code type ends with two empty banks.
    templates = {};
    centres = {};
    const CodeTypeRules* rules = CodeTypeRulesOf(codeType);
    switch (rules ? rules->templates : BodyTemplates::None) {
        case BodyTemplates::SymbolSet:
            Build_Symbols_Matrix_39C(set, templates, centres);
            break;
        case BodyTemplates::CellPatterns:
            BuildBodySymbols3x3(templates);
            break;
        case BodyTemplates::FourUnitModules:
            BuildBodySymbols4Units(set, templates, centres);
            break;
        case BodyTemplates::None:
            break;
    }
}

bool retriesEmptyBody(uint8_t codeType) {
    const CodeTypeRules* rules = CodeTypeRulesOf(codeType);
    return rules && rules->retriesEmptyBody;
}

bool retriesEccFailure(uint8_t codeType) {
    const CodeTypeRules* rules = CodeTypeRulesOf(codeType);
    return rules && rules->retriesEccFailure;
}

}  // namespace

bool DecodeHeader(const matrix_byte& Grey) {
    LogEntry("DecodeHeader");
    DecoderState& s = decoderState();
    int32_t estCols = 0;
    int32_t estRows = 0;
    EstimateGridSize(estCols, estRows);
    TemplateBank templates{};
    // The bound is inclusive: a HeaderSymbolSetTries of 2 allows three sets, 0 to 2.
    for (int set = 0; set <= s.HeaderSymbolSetTries; ++set) {
        int worst = 0;
        int threshold = 0;
        BuildSymbolTemplates(static_cast<uint8_t>(set), templates, worst, threshold);
        if (Decode_Header_Trailer(Grey, templates, threshold, worst, estRows, estCols, 15, 16, 3, 7,
                                  s) == 0)
            return true;
        // A header refused for its grid was read soundly; another template set reads it alike.
        if (s.LastError == kHeaderGridRefused) return false;
    }
    return false;
}

bool DecodificaHeader(platform::Bitmap& Picture, matrix_byte& Grey, bool& Mirrored,
                      MarkerSearchMemo* Memo) {
    LogEntry("DecodificaHeader");
    DecoderState& s = decoderState();
    Mirrored = false;
    bool ok = false;
    while (!ok) {
        if (s.AbortDecoding) break;
        if (AdjustGray(s.AttemptIndex, Picture, Grey, Memo) < 1) break;
        ok = DecodeHeader(Grey);
        // A header read on the unturned image is never used when the orientation is unsettled.
        if (ok && s.MarkerAmbiguity > 1) {
            // Just the grey matrix is flipped here; Picture stays as it was, and Mirrored tells
            // the caller to flip it before the body is read. If the flipped header fails, ok is
            // false again and the next grey attempt follows.
            ImgP_RibaltaImmagineMB(Grey, s.GrayHeight, s.GrayWidth);
            ok = DecodeHeader(Grey);
            if (ok) Mirrored = true;
        }
        if (!ok && ++s.AttemptIndex > kLastGreyAttempt) break;
    }
    return ok;
}

int DecodeBody(MemoryStream& Stream, const matrix_byte& Grey) {
    LogEntry("DecodeBody");
    DecoderState& s = decoderState();
    MemoryStream flags;
    Stream.Position = 0;
    processMessages();

    // A FirstBodySet of -1 stands for no preference and starts at set 0. A start above last still
    // gets one pass, because the limit is tested after a failure.
    int set = s.FirstBodySet == -1 ? 0 : s.FirstBodySet;
    const int last = s.BodySymbolSetTries;
    TemplateBank templates{};
    TemplateBank centres{};
    int result = 0;
    while (true) {
        buildBodyTemplates(set, s.CodeType, templates, centres);
        LogDetail("SymbolSet = " + std::to_string(set));
        Stream.Clear();
        flags.Clear();
        int code = DecBody_DecodeBody(Stream, flags, Grey, s.GrayHeight, s.GrayWidth, templates,
                                      centres, s.NumCols, s.NumLines, s.FileSizeCoded, s.CodeType);
        if (s.AbortDecoding) return 0;
        processMessages();

        if (Stream.Size() == 0) {
            LogDetail("ECC Error ReturnCode = " + std::to_string(code));
            // No bytes at all and bytes that cannot be corrected are separate failures, and the
            // code type decides for each whether another set is worth trying. Otherwise the loop
            // ends with result still 0, and DecodeVexel moves on to the next grey attempt.
            if (set < last && retriesEmptyBody(s.CodeType)) {
                ++set;
                continue;
            }
            s.LastError = "ECCDecode Ret Code = " + std::to_string(code);
            break;
        }
        int32_t erasures = 0;
        DeInterleaveStreams(Stream, flags, erasures, s.ECCBlkLen, s.CodeType);
        bool progress = false;
        code = Global_ECCDecodeVP(static_cast<uint8_t>(set), Stream, s.NparEccV, s.Npar, s.Padding,
                                  s.ECCBlkLen, s.NumBlocks, flags, progress);
        processMessages();
        if (code == 0) {
            // The set is returned plus one so that 0 can mean failure: success with set 0 gives 1,
            // with set 1 gives 2.
            result = set + 1;
            break;
        }
        if (set < last && retriesEccFailure(s.CodeType)) {
            LogDetail("ECC Error ReturnCode = " + std::to_string(code));
            ++set;
            continue;
        }
        // When the correction reports progress, LastError keeps its earlier text although the
        // result is still 0.
        if (!progress) {
            LogDetail("ECC Error ReturnCode = " + std::to_string(code));
            LogDetail("Decodifica Fallita");
            s.LastError = "ECCDecode Ret Code = " + std::to_string(code);
        }
        break;
    }
    LogDetail("Decodifica Effettuata");
    return result;
}

int DecodeVexel(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream,
                const platform::Bitmap& Image) {
    LogEntry("DecodeVexel");
    DecoderState& s = decoderState();
    s.AbortDecoding = false;
    ResetDecoderParameters();
    ResetHeaderGlobals();
    s.LastError = "NoErr";
    s.AttemptIndex = 0;
    DecodeExit exit(CustomerCode, ApplicationCode);

    platform::Bitmap picture;
    int sampling = 0;
    float angle = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    const int code =
        FindTagAndCut(s.AttemptIndex, Image, picture, sampling, angle, left, top, right, bottom);
    LogDetail("        iSampling = " + std::to_string(sampling));
    LogDetail("     AngoloRotazione = " + std::to_string(angle));
    if (code != 0) return 0;
    // The body is read at sampling 2, 3 or 4. For other values the cut picture is saved for
    // inspection and the decode ends before the header.
    if (sampling < 2 || sampling > 4) {
        s.LastError = "Fattore di campionamento errato " + std::to_string(sampling);
        saveWrongSamplingPicture(picture);
        return 0;
    }

    // The body stage starts again from grey mode 0 on the same picture: the marker search the
    // header stage ran last is not run again while the picture stays as it was.
    MarkerSearchMemo memo;
    bool mirrored = false;
    if (!DecodificaHeader(picture, s.GrayMatrix, mirrored, &memo)) return 0;
    if (mirrored) {
        // The header was read on a flipped matrix, so the picture has to be flipped to match it.
        // The remembered marker search belongs to the unflipped picture and is dropped with it.
        ImgP_RibaltaImmagine(picture);
        memo = {};
    }
    EccInit(s.NumBlocks, s.ECCBlkLen, s.Npar, s.NparEccV);

    // The attempt at which the header succeeded is not carried over: a header read at attempt 3
    // still has its body tried from 0.
    s.AttemptIndex = 0;
    while (true) {
        if (s.AbortDecoding) return 0;
        if (AdjustGray(s.AttemptIndex, picture, s.GrayMatrix, &memo) < 1) return 0;
        const int result = DecodeBody(Stream, s.GrayMatrix);
        if (result > 0) return result;
        if (++s.AttemptIndex > kLastGreyAttempt) return 0;
    }
}

int CheckTagImg(const platform::Bitmap& Image) {
    LogEntry("CheckTagImg");
    // Too small a picture gets the same kind of answer as a failed search, a nonzero code; 402 x
    // 25 is the smallest that is searched. The copy below keeps the caller's picture from being
    // cropped.
    if (Image.Width() < kMinTagPictureWidth || Image.Height() < kMinTagPictureHeight) return 1;
    platform::Bitmap copy = Image;
    int sampling = 0;
    float angle = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    return FindTagAndCrop(0, copy, sampling, angle, left, top, right, bottom);
}

bool CheckSynteticImg(const platform::Bitmap& Image) {
    // Supplies the tag search at attempt 0 and discards the box it finds. Unlike CheckTagImg, this
    // sets no minimum size before searching.
    return CheckSynteticImg(Image, [](platform::Bitmap& copy, int& sampling, float& angle) {
        int left = 0, top = 0, right = 0, bottom = 0;
        return FindTagAndCrop(0, copy, sampling, angle, left, top, right, bottom);
    });
}

}  // namespace vexel::decoding
