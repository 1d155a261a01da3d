// The printer as a text output device: text is written at a current
// position that starts at the top-left corner of the printed area (the
// printable area, at least kPaperMarginMm from the paper's edges); a line
// end moves to the start of the next printed line; a new page begins when
// the page is full; text wider than the printable width is broken after the
// last character that fits and continued on the next printed line.
//
// With a page frame, every page also carries a header line (the report's
// title, the scenario's name, the date) and "page N of M" at its foot; the
// text runs between them, one empty line from each.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

class QPrinter;

namespace pravex {

class ReportLines;

// A failed output status of the device; what() is the message for the user.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user stopped the job.
class PrintCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "printing cancelled"; }
};

// The page headers' texts.
struct PageFrame {
    QString title;  // on the left
    QString name;   // in the middle
    QString date;   // on the right, YYYY-MM-DD
};
inline constexpr char kPageFoot[] = "page %1 of %2";
// The least distance of anything printed from the paper's edges, where
// printers clip: the pages take the printer's printable area, less what of
// it lies nearer the edge than this.
inline constexpr double kPaperMarginMm = 12;
inline constexpr int kFrameRows = 2;  // header or foot, and the empty line beside the text

class TextPrinter {
public:
    // Measure lays the pages out exactly as Print does but draws nothing and
    // starts no job: it tells how many pages a job takes.
    enum class Mode { Print, Measure };
    // name: what a message calls the output; empty for the printer's own
    // name or file.
    explicit TextPrinter(QPrinter& printer, Mode mode = Mode::Print, QString name = {});
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;
    ~TextPrinter();  // a job still open here is aborted

    // Starts the print job, then sets the font: the given font's point size
    // at the printer's own resolution. With a frame, every page gets its
    // header and its foot, "page N of totalPages".
    void Begin(const QFont& font, const PageFrame* frame = nullptr, int totalPages = 0);
    void Write(std::string_view text);
    void WriteLineEnd();
    // Ends the job; the pages are then complete.
    void End();
    // Abandons the job (after an error): nothing more is printed. A
    // preview's printer is only ended: its pages go with the next layout,
    // and aborting it as well would free them twice.
    void Abort(bool abortPrinter = true);

    // Printed lines that the text takes from the start of a line.
    int RowsFor(std::string_view text) const;
    // Printed lines left on the current page; a full page's worth when the
    // next text starts a new page.
    int RowsLeft() const;
    bool PageEmpty() const;  // nothing written on the current page
    void BreakPage();        // the next text starts a new page
    int Pages() const { return pages_; }

private:
    void StartPageIfNeeded();
    void StartPage();
    void FinishPage();
    std::size_t Fit(std::string_view text, qreal x, qreal& width) const;
    int RowsFrom(qreal y) const;

    [[noreturn]] void Fail(const char* message) const;

    QPrinter& printer_;
    Mode mode_;
    QString name_;
    QPainter painter_;
    const PageFrame* frame_ = nullptr;
    int totalPages_ = 0;
    bool open_ = false;
    bool pageFull_ = false;  // the next text starts a new page
    qreal x_ = 0;
    qreal y_ = 0;            // top of the current printed line
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    QPointF origin_;        // the printed area's top-left corner on the painter
    qreal pageWidth_ = 0;   // the printed area's size
    qreal pageHeight_ = 0;
    qreal textTop_ = 0;      // where the text of a page begins and ends
    qreal textBottom_ = 0;
    std::array<qreal, 256> advance_{};
    int pages_ = 0;
};

// Six spaces before every line of the report, one printed line per report
// line; the job is ended on success and aborted, then rethrown, on an error
// or a cancel.
inline constexpr char kPrintIndent[] = "      ";
struct PrintOptions {
    // Page headers; none for the plain pages.
    const PageFrame* frame = nullptr;
    // With a frame: the lines that start a section, in order. A section that
    // does not fit on the rest of a page starts a new one.
    std::vector<std::size_t> sectionStarts;
    // Called every few hundred lines with the lines done and the lines in
    // all; returning false cancels the job (PrintCancelled). A count of the
    // pages calls it too.
    std::function<bool(std::size_t done, std::size_t total)> progress;
    // With a frame: the pages the job takes, as CountPages told for these
    // options; 0 counts them first (a second pass over the lines).
    int pages = 0;
    // What a message calls the output, where the printer writes somewhere
    // else than the file the user chose (see printfile.h).
    QString outputName;
    // False for a print preview's printer (see TextPrinter::Abort).
    bool abortPrinter = true;
};
void PrintReport(QPrinter& printer, const QFont& font, const ReportLines& lines, const PrintOptions& options = {});
// The pages PrintReport would print; it ends with PrintCancelled as
// PrintReport does.
int CountPages(QPrinter& printer, const QFont& font, const ReportLines& lines, const PrintOptions& options = {});

}  // namespace pravex
