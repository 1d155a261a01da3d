// The printer as a text output device: text is written at a current
// position that starts at the top-left corner of the printable area; a line
// end moves to the start of the next printed line; a new page begins when
// the page is full; text wider than the printable width is broken after the
// last character that fits and continued on the next printed line.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

#include <stdexcept>
#include <string_view>

class QPrinter;

namespace pravex {

class ReportLines;

// A failed output status of the device; what() is the message for the user.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextPrinter {
public:
    explicit TextPrinter(QPrinter& printer);
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;
    ~TextPrinter();  // a job still open here is aborted

    // Starts the print job, then sets the font: the given font's point size
    // at the printer's own resolution.
    void Begin(const QFont& font);
    void Write(std::string_view text);
    void WriteLineEnd();
    // Ends the job; the pages are then complete.
    void End();
    // Abandons the job (after an error): nothing more is printed.
    void Abort();

private:
    void StartPageIfNeeded();

    QPrinter& printer_;
    QPainter painter_;
    bool open_ = false;
    bool pageFull_ = false;  // the next text starts a new page
    qreal x_ = 0;
    qreal y_ = 0;            // top of the current printed line
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    qreal pageWidth_ = 0;
    qreal pageHeight_ = 0;
};

// Six spaces before every line of the report, one printed line per report
// line; the job is ended on success and aborted, then rethrown, on an error.
inline constexpr char kPrintIndent[] = "      ";
void PrintReport(QPrinter& printer, const QFont& font, const ReportLines& lines);

}  // namespace pravex
