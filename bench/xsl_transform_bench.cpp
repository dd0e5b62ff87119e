// CheckXSLXMLXSL2FO of a 1 MB XML register through a typical HTML style sheet, beside xsltproc
// run on the same two files. Both are timed by the wall clock: xsltproc's work happens in its
// own process, and its start-up is part of what it costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LogUtil.h"
#include "Transformation.h"
#include "scratch_folder.h"
#include "vexel/system/Process.h"

namespace {

namespace fs = std::filesystem;

// Compares an in-process XSL transformation with a run of xsltproc on identical input. The first
// benchmark to run creates the shared Files object, which writes a generated register and the
// style sheet to a scratch folder and starts logging. Each side writes its own output file there,
// checks that it exists and reports its size, so a large difference between the two results would
// show. The size of the XML input serves as the measure of throughput for both.
constexpr size_t kDocumentBytes = 1 << 20;

// The text contains a closing parenthesis followed by a quote, as in count(record)", which would
// end a plain raw string; the XSL delimiter prevents that. The XML declaration follows the opening
// parenthesis directly because it must be the very first thing in the document.
constexpr const char* kStyleSheet = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/register">
    <html>
      <head><title><xsl:value-of select="@office"/></title>
        <style>td.neg { color: red }</style></head>
      <body>
        <h1>Register of <xsl:value-of select="@office"/></h1>
        <p>Entries: <xsl:value-of select="count(record)"/>,
           total <xsl:value-of select="format-number(sum(record/amount), '#,##0.00')"/></p>
        <table>
          <tr><th>No.</th><th>Holder</th><th>Date</th><th>Amount</th><th>Note</th></tr>
          <xsl:apply-templates select="record"/>
        </table>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="record">
    <tr>
      <xsl:if test="position() mod 2 = 0"><xsl:attribute name="class">even</xsl:attribute></xsl:if>
      <td><xsl:value-of select="@id"/></td>
      <td><xsl:value-of select="concat(holder/surname, ', ', holder/name)"/></td>
      <td><xsl:value-of select="substring(date, 9, 2)"/>/<xsl:value-of select="substring(date, 6, 2)"/>/<xsl:value-of select="substring(date, 1, 4)"/></td>
      <td>
        <xsl:if test="amount &lt; 0"><xsl:attribute name="class">neg</xsl:attribute></xsl:if>
        <xsl:value-of select="format-number(amount, '0.00')"/>
      </td>
      <td>
        <xsl:choose>
          <xsl:when test="note"><xsl:value-of select="note"/></xsl:when>
          <xsl:otherwise>-</xsl:otherwise>
        </xsl:choose>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
)XSL";

// Builds the register from the record number alone, so every run gets the same text. The size is
// tested before each record is added, so the result ends slightly above kDocumentBytes.
std::string Register() {
    static const char* kNames[] = {"Maria", "Giuseppe", "Anna", "Luca", "Giulia", "Marco"};
    static const char* kSurnames[] = {"Rossi", "Bianchi", "Esposito", "Romano", "Colombo"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<register office=\"Ufficio anagrafe\">\n";
    for (int i = 0; xml.size() < kDocumentBytes; ++i) {
        // The lists have 6 and 5 entries, so a pair of names repeats after 30 records. Months run
        // from 10 to 12 and days from 10 to 28, always two digits and valid, as the style sheet
        // cuts the date at fixed positions: i = 4 gives month 11 and day 14.
        xml += "  <record id=\"" + std::to_string(i + 1) + "\"><holder><name>" + kNames[i % 6] +
               "</name><surname>" + kSurnames[i % 5] + "</surname></holder><date>2026-" +
               std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 19) + "</date><amount>" +
               std::to_string((i * 7919) % 100000 - 20000) + "." + std::to_string(10 + i % 90) +
               "</amount>";
        // One record in three has a note; the others make the style sheet write a dash. The
        // ampersand is escaped to keep the XML well-formed.
        if (i % 3 == 0) xml += "<note>Certificate issued on request &amp; delivered</note>";
        xml += "</record>\n";
    }
    return xml + "</register>\n";
}

struct Files {
    // The folder member exists before this body runs, although it is declared below. Both streams
    // are temporaries, so each file is closed and complete at the end of its statement. The log
    // path is set before InitLog and lies in the scratch folder.
    Files() {
        std::ofstream(folder / "register.xml") << Register();
        std::ofstream(folder / "register.xsl") << kStyleSheet;
        vexel::shell::SetLogPath(folder / "logs");
        vexel::shell::InitLog();
    }
    vexel::platform::testing::ScratchFolder folder;
};

Files& files() {
    static Files f;
    return f;
}

void CheckXSLXMLXSL2FO(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        vexel::payload::CheckXSLXMLXSL2FO(f.folder.path(), f.folder / "register.xml",
                                          f.folder / "register.xsl", f.folder / "temp.htm");
        if (!fs::exists(f.folder / "temp.htm")) state.SkipWithError("no output");
    }
    // Counts the input file, not the HTML, so both benchmarks divide the same number of bytes by
    // their time.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(f.folder / "register.xml")));
    state.counters["output_bytes"] = static_cast<double>(fs::file_size(f.folder / "temp.htm"));
}

void Xsltproc(benchmark::State& state) {
    const Files& f = files();
    const fs::path out = f.folder / "xsltproc.htm";
    for (auto _ : state) {
        // Removing the previous result makes the check below prove that this iteration wrote the
        // file. The removal is part of the measured time.
        fs::remove(out);
        // A false result is reported as a failed start; a run that starts but writes nothing is
        // caught by the check for the output file.
        if (!vexel::platform::RunProcessAndWait(
                "/usr/bin/xsltproc",
                {"-o", out.string(), (f.folder / "register.xsl").string(), (f.folder / "register.xml").string()},
                f.folder.path(), {}))
            state.SkipWithError("xsltproc could not be started");
        if (!fs::exists(out)) state.SkipWithError("no output");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(f.folder / "register.xml")));
    state.counters["output_bytes"] = static_cast<double>(fs::file_size(out));
}

}  // namespace

BENCHMARK(CheckXSLXMLXSL2FO)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Xsltproc)->Unit(benchmark::kMillisecond)->UseRealTime();
