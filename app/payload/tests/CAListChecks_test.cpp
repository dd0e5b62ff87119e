/*
 * Holds CheckCAFilePKCS7 and CheckCAFileCAdES to fixed verdicts on prepared CA lists, and to
 * openssl's own verdict on the same files. The fixture copies a list into a scratch CA folder,
 * runs the check with the test PKI's pins and records log lines and boxes in a RecordingMainView.
 * One table covers accepted and refused lists; the other tests cover a missing list, an existing
 * PEM file, malformed pins, the built-in pins and the name of the unpacked file.
 */
#include "CAListChecks.h"

#include <gtest/gtest.h>

#include "EnvelopePki.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::testing::RecordingMainView;
using testing::PkiFile;
using testing::ReadFile;

enum class ListKind { Qualified, Advanced };

// How a refused list is reported.
enum class Report { None, LogLine, WriteBox };

// One row of the verdict table. passes is the answer expected from the program and from openssl
// alike; report says where a refusal must show up, in the message log or in a box.
struct ListCase {
    const char* file;
    ListKind kind;
    bool passes;
    Report report;
};

class CAListChecks : public ::testing::Test {
  protected:
    // The list copied into a CA folder under its program name.
    fs::path PlaceList(const std::string& file, ListKind kind) {
        fs::create_directories(certFolder);
        const fs::path list =
            certFolder / (kind == ListKind::Qualified ? "CA_FQA_IT.pem.p7m" : "CA_FEA_IT.pem.p7m");
        // Overwriting lets a test place another list under the same program name.
        fs::copy_file(PkiFile(file), list, fs::copy_options::overwrite_existing);
        return list;
    }
    // The kind picks the routine and its pin together, so a row such as fqa.p7m offered as
    // Advanced is judged by the advanced routine with the advanced pin.
    bool Check(const fs::path& list, ListKind kind) {
        return kind == ListKind::Qualified ? CheckCAFilePKCS7(view, list, pins.qualified)
                                           : CheckCAFileCAdES(view, list, pins.advanced);
    }
    std::string NotValidLine(const fs::path& list) const {
        return "Checking Certification Authority's file: " + list.string() +
               " : Warning 0: Certificate is not valid!";
    }

    // Members are initialised in the order of declaration, so folder has to stay above certFolder,
    // which is built from its root.
    testing::PayloadWorkFolder folder;
    fs::path certFolder = folder.root() / "certificati";
    RecordingMainView view;
    CaListPins pins = testing::TestPkiPins();
};

TEST_F(CAListChecks, EveryListGetsItsVerdictAndOpensslAgrees) {
    const std::vector<ListCase> cases = {
        {"fqa.p7m", ListKind::Qualified, true, Report::None},
        {"fqa-tampered.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-resigned.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-two-signers.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-no-signers.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-extra-cert.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-twin.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fqa-twin-behind.p7m", ListKind::Qualified, false, Report::LogLine},
        {"fea.p7m", ListKind::Advanced, true, Report::None},
        // The signer is the pinned one, so only the extraction's own check finds the change.
        {"fea-tampered.p7m", ListKind::Advanced, false, Report::WriteBox},
        {"fea-resigned.p7m", ListKind::Advanced, false, Report::LogLine},
        {"fea-two-signers.p7m", ListKind::Advanced, false, Report::LogLine},
        {"fea-no-signers.p7m", ListKind::Advanced, false, Report::LogLine},
        {"fea-extra-cert.p7m", ListKind::Advanced, false, Report::LogLine},
        // A qualified list offered as the advanced one: its signer is not the advanced pin.
        {"fqa.p7m", ListKind::Advanced, false, Report::LogLine},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh recorder for each row, since the counts below expect exactly one log line or one
        // box from this list alone.
        view = RecordingMainView();
        // Clears the PEM file an accepted list left behind; otherwise the check that a refused
        // list unpacks nothing would fail on an earlier row's output.
        fs::remove_all(certFolder);
        const fs::path list = PlaceList(c.file, c.kind);
        const fs::path pem = CaListPemFile(list);

        EXPECT_EQ(Check(list, c.kind), c.passes);
        const std::string& pin = c.kind == ListKind::Qualified ? pins.qualified : pins.advanced;
        // An independent opinion on the same file. openssl must report exactly one signer
        // certificate whose SHA-256 equals the pin, so a list with two signers is refused here as
        // well.
        EXPECT_EQ(testing::OpensslAcceptsList(list, pin, folder.root()), c.passes);

        if (c.passes) {
            // The unpacked file must equal the bundle byte for byte, not merely exist.
            EXPECT_EQ(ReadFile(pem), ReadFile(testing::TestPkiBundle()));
            EXPECT_TRUE(view.messageLog.empty());
            EXPECT_TRUE(view.boxes.empty());
        } else {
            EXPECT_FALSE(fs::exists(pem));
        }
        if (c.report == Report::LogLine) {
            ASSERT_EQ(view.messageLog.size(), 1u);
            EXPECT_EQ(view.messageLog[0].text, NotValidLine(list));
            EXPECT_FALSE(view.messageLog[0].ticked);
            EXPECT_TRUE(view.boxes.empty());
        }
        if (c.report == Report::WriteBox) {
            EXPECT_TRUE(view.messageLog.empty());
            ASSERT_EQ(view.boxes.size(), 1u);
            EXPECT_EQ(view.boxes[0].icon, BoxIcon::Warning);
            EXPECT_EQ(view.boxes[0].text, "CA File CAdES: Error 1: Unable to find CA certificate!");
        }
    }
}

TEST_F(CAListChecks, AMissingListIsReportedInABoxAndNothingElseHappens) {
    fs::create_directories(certFolder);
    for (ListKind kind : {ListKind::Qualified, ListKind::Advanced}) {
        view = RecordingMainView();
        // Neither kind has a file in the folder, so one name serves both and the kind only selects
        // the routine.
        EXPECT_FALSE(Check(certFolder / "CA_FQA_IT.pem.p7m", kind));
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].icon, BoxIcon::Warning);
        EXPECT_EQ(view.boxes[0].text, "CA File: Error 1: Unable to find CA certificate!");
        EXPECT_TRUE(view.messageLog.empty());
    }
    // Neither call may leave an empty or partial PEM file behind.
    EXPECT_TRUE(fs::is_empty(certFolder));
}

TEST_F(CAListChecks, ARefusedListLeavesThePemFileAsItWas) {
    const fs::path list = PlaceList("fqa-resigned.p7m", ListKind::Qualified);
    // The table test starts without a PEM file and so cannot tell untouched from deleted. This
    // earlier content shows that a refusal neither overwrites nor removes it.
    testing::WriteFile(CaListPemFile(list), "the bundle of the last good list\n");
    EXPECT_FALSE(Check(list, ListKind::Qualified));
    EXPECT_EQ(ReadFile(CaListPemFile(list)), "the bundle of the last good list\n");
}

TEST_F(CAListChecks, OnlyAWellFormedPinOfTheSignerMatches) {
    const fs::path list = PlaceList("fqa.p7m", ListKind::Qualified);
    std::string upper = pins.qualified;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string otherDigit = pins.qualified;
    // Changes one digit and keeps the pin 64 hex digits long, so only the comparison with the
    // signer can refuse it.
    otherDigit.back() = otherDigit.back() == '0' ? '1' : '0';
    // The malformed pins have 63, 65 and 0 characters, and one has the right length of 64 but ends
    // in zz, which is not hex. The upper-case pin must match, so letter case does not count.
    const std::vector<std::pair<std::string, bool>> cases = {
        {pins.qualified, true},
        {upper, true},
        {otherDigit, false},
        {pins.qualified.substr(0, 63), false},
        {pins.qualified + "0", false},
        {pins.qualified.substr(0, 62) + "zz", false},
        {"", false},
        // The other list's pin.
        {testing::ReadPkiText("pin-advanced.txt"), false},
    };
    for (const auto& [pin, passes] : cases) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(CheckCAFilePKCS7(view, list, pin), passes);
    }
}

TEST_F(CAListChecks, TheProgramsOwnPinsDoNotTrustTheTestLists) {
    const fs::path qualified = PlaceList("fqa.p7m", ListKind::Qualified);
    const fs::path advanced = PlaceList("fea.p7m", ListKind::Advanced);
    // Makes sure the built-in qualified pin is not the test one; if they were equal, the refusal
    // below would prove nothing.
    EXPECT_NE(BuiltInCaListPins().qualified, pins.qualified);
    // Called without a pin, so the program's own pins apply to lists that pass with the test pins.
    EXPECT_FALSE(CheckCAFilePKCS7(view, qualified));
    EXPECT_FALSE(CheckCAFileCAdES(view, advanced));
}

TEST_F(CAListChecks, AnUpdatedListUnpacksBesideItselfUnderItsOwnName) {
    fs::create_directories(certFolder);
    const fs::path list = certFolder / "NewCA_FQA_IT.pem.p7m";
    fs::copy_file(PkiFile("fqa.p7m"), list);
    // Only the .p7m ending is dropped, so the New prefix stays in the name of the unpacked file.
    EXPECT_EQ(CaListPemFile(list), certFolder / "NewCA_FQA_IT.pem");
    EXPECT_TRUE(CheckCAFilePKCS7(view, list, pins.qualified));
    EXPECT_EQ(ReadFile(certFolder / "NewCA_FQA_IT.pem"), ReadFile(testing::TestPkiBundle()));
    // The list in use must not be replaced merely by checking a new one beside it.
    EXPECT_FALSE(fs::exists(certFolder / "CA_FQA_IT.pem"));
}

}  // namespace
}  // namespace vexel::payload
