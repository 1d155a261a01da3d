// The output window: layout, the view's lines and capacity, Save, Print,
// and the ways back to the input window.
#include "guitest.h"

#include <new>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QContextMenuEvent>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintDialog>
#include <QGroupBox>
#include <QAbstractButton>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/common/apperror.h"
#include "ui/common/freedmemory.h"
#include "scenario/atomicfile.h"
#include "ui/chart/chartwindow.h"
#include "report/csvtable.h"
#include "jobgate.h"
#include "ui/output/outputboxes.h"
#include "ui/output/printfile.h"
#include "ui/common/programsettings.h"
#include "ui/output/pxoutput.h"
#include "ui/output/reportpreview.h"
#include "ui/output/reportwindow.h"
#include "report/reference/report.h"
#include "support/testsupport.h"
#include "ui/output/textprinter.h"

using namespace pravex;
using namespace pravex::guitest;

namespace {

// The system's reason as the program shows it: in the user's language.
QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The report of the default scenario: ten sections of eight rows, 202 lines.
void BuildDefaultReport(pravex::ReportLines& lines)
{
    pravex::Scenario scenario;
    pravex::Count cut = 0;
    pravex::BuildReport(pravex::ResolvePlan(scenario), lines, cut);
}

// The default scenario's report as the report file holds it.
QByteArray DefaultReportBytes()
{
    return QByteArray::fromStdString(pravex::testsupport::GoldenText(pravex::testsupport::kGoldenDefault));
}

// Answers the save dialog with a file name typed into it; records what the
// dialog offered.
struct SaveDialogSeen {
    bool seen = false;
    QString title;
    QStringList filters;
    QString defaultSuffix;
    QString offeredName;  // the file name field when the dialog opened
    bool confirmsOverwrite = false;
};

std::shared_ptr<SaveDialogSeen> AnswerSaveDialog(const QString& typedName, bool accept = true)
{
    auto seen = std::make_shared<SaveDialogSeen>();
    AnswerNextModal([seen, typedName, accept](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return CloseModal(modal);
        seen->seen = true;
        seen->title = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->defaultSuffix = dialog->defaultSuffix();
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nameField) seen->offeredName = nameField->text();
        if (!accept || !nameField) return dialog->reject();
        nameField->setText(typedName);            // as the user types it
        static_cast<QDialog*>(dialog)->accept();  // and presses Save
    });
    return seen;
}

// The save dialog's own question before it replaces an existing file,
// answered Yes.
std::shared_ptr<SeenBox> AnswerOverwritePrompt()
{
    auto prompt = std::make_shared<SeenBox>();
    AnswerNextModal([prompt](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->button(QMessageBox::Yes)) return CloseModal(modal);
        prompt->seen = true;
        prompt->text = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    return prompt;
}

// The lines pdftotext reads back at the printed font's pitch; page breaks
// (form feeds) removed, so the result holds one entry per printed line.
// The PDF's text as pdftotext -fixed lays it out, its columns and lines
// counted from the corner of the printed area of a printer without margins
// of its own (12 mm, 34.0157 pt in from the paper's edges; nothing printed
// nearer the edges is read); nothing when it fails.
constexpr double kPaperMarginMm = 12;
constexpr double kPointsPerMm = 72 / 25.4;
std::optional<QString> PdfText(const QString& pdf, double pitchPoints)
{
    const QString corner = QString::number(int(kPaperMarginMm * kPointsPerMm));
    const QString all = QStringLiteral("100000");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-fixed"), QString::number(pitchPoints, 'f', 6), QStringLiteral("-x"), corner,
                     QStringLiteral("-y"), corner, QStringLiteral("-W"), all, QStringLiteral("-H"), all, pdf,
                     QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

QStringList PdfLines(const QString& pdf, double pitchPoints)
{
    const std::optional<QString> read = PdfText(pdf, pitchPoints);
    if (!read) return {QStringLiteral("<pdftotext failed>")};
    QString text = *read;
    if (text.endsWith(QLatin1Char('\f'))) text.chop(1);  // after the last page
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (QString& line : lines) line.remove(QLatin1Char('\f'));
    return lines;
}

// A printer writing a PDF file from the top-left corner of the paper.
void PrintToPdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString TrimmedRight(QString s)
{
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

// The printed pages as pdftotext reads them back, each a list of lines.
QList<QStringList> PdfPages(const QString& pdf, double pitchPoints)
{
    const std::optional<QString> read = PdfText(pdf, pitchPoints);
    if (!read) return {};
    QString text = *read;
    if (text.endsWith(QLatin1Char('\f'))) text.chop(1);
    QList<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
        pages << lines;
    }
    return pages;
}

// The printed font's pitch in points, as pdftotext -fixed wants it.
double PrintPitch(QPrinter& printer)
{
    const QFontMetricsF metrics(TPXout::ReportFont(), &printer);
    return metrics.horizontalAdvance(QLatin1Char('M')) * 72.0 / printer.resolution();
}

// The printed area of a printer without margins of its own, in its pixels:
// the paper less 12 mm on every side.
QSizeF PrintedSize(const QPrinter& printer)
{
    const qreal margin = kPaperMarginMm / 25.4 * printer.resolution();
    return printer.paperRect(QPrinter::DevicePixel).size() - QSizeF(2 * margin, 2 * margin);
}

// Printed lines that fit a page of the printer, one report line each.
int LinesPerPage(QPrinter& printer)
{
    return int(PrintedSize(printer).height() / QFontMetricsF(TPXout::ReportFont(), &printer).lineSpacing());
}

// The words of a PDF's pages as pdftotext -bbox places them, in points from
// the paper's top-left corner.
struct PdfWords {
    QSizeF paper;
    QList<QList<QRectF>> pages;
};

PdfWords ReadWordBoxes(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)"|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re"));
    PdfWords words;
    for (const QRegularExpressionMatch& m : tag.globalMatch(html)) {
        if (!m.captured(1).isEmpty()) {
            words.paper = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            words.pages.append(QList<QRectF>());
        } else if (!words.pages.isEmpty()) {
            words.pages.back().append(QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                             QPointF(m.captured(5).toDouble(), m.captured(6).toDouble())));
        }
    }
    return words;
}

// Accepts the next print dialog as it stands.
void AcceptPrintDialog()
{
    AnswerNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) return CloseModal(modal);
        dialog->accept();
    });
}

// "dialog" and the page ranges a print dialog shows with its options open;
// the dialog is then cancelled.
QStringList PageRangesOffered(QWidget* modal)
{
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    if (!dialog) {
        CloseModal(modal);
        return {QStringLiteral("no print dialog")};
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Options >>")) button->click();
    QStringList seen{QStringLiteral("dialog")};
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(dialog) && button->text().contains(QStringLiteral("Pages"))) seen << button->text();
    dialog->reject();
    return seen;
}

QString ReportLine(const pravex::ReportLines& lines, std::size_t i)
{
    return QString::fromStdString(lines.Line(i));
}

// The index of the first line that starts with the text.
std::size_t LineStarting(const pravex::ReportLines& lines, const QString& start)
{
    for (std::size_t i = 0; i < lines.Count(); ++i)
        if (ReportLine(lines, i).startsWith(start)) return i;
    return lines.Count();
}

}  // namespace

class TestOutputWindow : public GuiTest {
    Q_OBJECT
private slots:
    void hasTheLayoutOfTheWindow();
    void isFixedDialogWithTabOrder();
    void usesBoldFixedPitchFont();
    void holdsAMillionOfTheWidestLines();
    void appendPastCapacityFailsAndKeepsLines();
    void reportTooLongForViewKeepsItsBeginning();
    void viewScrollsSelectsAndCopies();
    void dragCopiesTheCharactersUnderIt_data();
    void dragCopiesTheCharactersUnderIt();
    void enterInTheViewDoesNotPrint();
    void newReportOpensAtItsFirstLine();
    void saveWritesExactBytes_data();
    void saveWritesExactBytes();
    void saveRemembersNameAndReplacesLongerFile();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void refusedTargetStaysAsItWas_data();
    void refusedTargetStaysAsItWas();
    void cancelledDialogsChangeNothing();
    void printsOneLinePerReportLine();
    void printBreaksLongLinesAndStartsPages();
    void printErrorGoesToErrorBox();
    void printToFileReplacesOnlyWhenDone_data();
    void printToFileReplacesOnlyWhenDone();
    void printCutShortKeepsTheOldFile_data();
    void printCutShortKeepsTheOldFile();
    void printKeepsClearOfThePaperEdges_data();
    void printKeepsClearOfThePaperEdges();
    void printDialogOffersNoPageRanges();
    void errorBoxTextOfAnyException();
    void escapeAndCloseActAsResume_data();
    void escapeAndCloseActAsResume();
    void menusHoldTheCommands_data();
    void menusHoldTheCommands();
    void mnemonicsAreEachTheirOwn();
    void contextMenuOffersCopyCommands();
    void copyTableGivesTabSeparatedRows();
    void findFindsAndHighlights();
    void goToCutPointListsTheSections();
    void chartItemOpensTheCaretsCutPoint();
    void reportWindowShowsTheSameReport();
    void saveAsCsvEqualsTheCommandLine_data();
    void saveAsCsvEqualsTheCommandLine();
    void failedCsvSaveNamesTheFile();
    void longCsvSaveShowsProgressAndCancels_data();
    void longCsvSaveShowsProgressAndCancels();
    void longPrintAsksFirstAndCancels_data();
    void longPrintAsksFirstAndCancels();
    void pageHeadersReadBack();
    void previewShowsEitherLayout();
    void previewLaysOutOnTheWorkerAndCancels_data();
    void previewLaysOutOnTheWorkerAndCancels();
    void previewPagesGoWhenItCloses();
    void previewMemoryReturnsWhenItCloses();
    void pageCountOnTheWorkerAndCancels_data();
    void pageCountOnTheWorkerAndCancels();

protected:
    void InitTest() override
    {
        window_ = std::make_unique<TPXout>();
        PXout = window_.get();
    }
    void CleanupTest() override { window_.reset(); }

private:
    std::unique_ptr<TPXout> window_;
};

void TestOutputWindow::hasTheLayoutOfTheWindow()
{
    // The window's layout at 96 dpi.
    TPXout& w = *window_;
    const Designed design[] = {
        {w.Memo1, {13, 8, 588, 289}},
        {w.Resume, {64, 304, 89, 33}, Fit::Exact, "Resume"},
        {w.print, {272, 304, 89, 33}, Fit::Exact, "Print"},
        {w.Save, {480, 304, 89, 33}, Fit::Exact, "Save"},
    };
    for (const Designed& d : design) QVERIFY2(DesignFault(d).isEmpty(), qPrintable(DesignFault(d)));
}

void TestOutputWindow::isFixedDialogWithTabOrder()
{
    TPXout& w = *window_;
    QCOMPARE(w.windowTitle(), QStringLiteral("Pravex Output"));
    // The client area keeps its size under the menu bar; the window grows
    // by the menu bar's height only.
    const int menuHeight = w.MenuBar->sizeHint().height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(w.Client->geometry(), QRect(0, menuHeight, 616, 346));
    QCOMPARE(w.minimumSize(), QSize(616, 346 + menuHeight));
    QCOMPARE(w.maximumSize(), QSize(616, 346 + menuHeight));
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.Resume->toolTip(), QStringLiteral("Return to assumptions input"));
    QCOMPARE(w.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Tab order Save 0, Resume 1, Memo1 2, print 3, then round again.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Resume));  // the first focus
    w.Save->setFocus();
    const QList<QWidget*> order{w.Resume, w.Memo1, w.print, w.Save};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    w.hide();
}

void TestOutputWindow::usesBoldFixedPitchFont()
{
    const QFontInfo info(window_->Memo1->font());
    QVERIFY(info.fixedPitch());
    QVERIFY(info.bold());
    QCOMPARE(window_->Memo1->font().pointSize(), 10);
    QCOMPARE(info.pixelSize(), 13);  // 10 points at 96 dpi
    // fonts-liberation provides the metric twin of "Courier New".
    QCOMPARE(info.family(), QStringLiteral("Liberation Mono"));
}

void TestOutputWindow::holdsAMillionOfTheWidestLines()
{
    // The report's fixed lines are at most 72 characters, its table rows
    // shorter: a million such lines must fit the window's view.
    const std::string widest(72, '-');
    pravex::ReportLines& lines = window_->Lines();
    lines.Clear();
    constexpr std::size_t kMillion = 1000000;
    for (std::size_t i = 0; i < kMillion; ++i) lines.Append(widest);
    QCOMPARE(lines.Count(), kMillion);
    QCOMPARE(window_->Memo1->Text().size(), kMillion * 74);
    QCOMPARE(lines.Line(kMillion - 1), widest);
    lines.Clear();
}

void TestOutputWindow::appendPastCapacityFailsAndKeepsLines()
{
    // 12 + 8 bytes with their CR LF fill a 20-byte view exactly.
    pravex::BoundedReportLines store(20);
    pravex::ReportView view(nullptr, store);
    view.Append("0123456789");
    view.Append("abcdef");
    for (const char* line : {"x", ""}) {
        try {
            view.Append(line);
            QFAIL("an append past the capacity was taken");
        } catch (const pravex::ReportError& error) {
            QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("Unable to insert a line"));
        }
    }
    QCOMPARE(view.Count(), std::size_t{2});
    QCOMPARE(view.Text(), std::string("0123456789\r\nabcdef\r\n"));
    view.Clear();
    QCOMPARE(view.Count(), std::size_t{0});
    view.Append("0123456789");  // room again after Clear
    QCOMPARE(view.Line(0), std::string("0123456789"));
}

void TestOutputWindow::reportTooLongForViewKeepsItsBeginning()
{
    TPXout small(nullptr, 1000);
    pravex::BoundedReportLines full(1 << 20);
    BuildDefaultReport(full);
    try {
        BuildDefaultReport(small.Lines());
        QFAIL("a 12652-byte report fitted a 1000-byte view");
    } catch (const pravex::ReportError& error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("Unable to insert a line"));
    }
    // The lines before the one that did not fit are the report's first ones.
    const pravex::ReportLines& kept = small.Lines();
    QVERIFY(kept.Count() > 0);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < kept.Count(); ++i) {
        QCOMPARE(kept.Line(i), full.Line(i));
        bytes += kept.Line(i).size() + 2;
    }
    QVERIFY(bytes <= 1000);
    QVERIFY(bytes + full.Line(kept.Count()).size() + 2 > 1000);
}

void TestOutputWindow::viewScrollsSelectsAndCopies()
{
    pravex::ReportView& view = *window_->Memo1;
    view.Clear();
    constexpr int kLines = 1000;
    for (int i = 0; i < kLines; ++i) view.Append("line " + std::to_string(i) + std::string(100, '.'));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    view.Refresh();
    const int rows = view.VisibleLineCount();
    QVERIFY(rows > 10);
    QScrollBar* vertical = view.verticalScrollBar();
    QCOMPARE(vertical->maximum(), kLines - rows);
    QVERIFY(view.horizontalScrollBar()->maximum() > 0);  // 105+ characters do not fit 588 pixels

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.TopLine(), std::size_t(rows));
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.TopLine(), std::size_t(rows + 1));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.TopLine(), std::size_t(kLines - rows));
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.LeftColumn(), view.horizontalScrollBar()->maximum());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.TopLine(), std::size_t{0});
    QCOMPARE(view.LeftColumn(), 0);

    view.SetSelection({1, 5}, {3, 2});
    QCOMPARE(view.SelectedText(), QStringLiteral("1") + QString(100, '.') + "\nline 2" + QString(100, '.') + "\nli");
    view.SetSelection({3, 2}, {1, 5});  // the same, selected upwards
    QCOMPARE(view.SelectedText().size(), 101 + 1 + 106 + 1 + 2);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), view.SelectedText());

    // A shorter report replaces the longer one whole.
    view.Clear();
    view.Append("only");
    view.Refresh();
    QCOMPARE(view.Count(), std::size_t{1});
    QCOMPARE(vertical->maximum(), 0);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    QVERIFY(view.SelectedText().isEmpty());
    window_->hide();
}

void TestOutputWindow::dragCopiesTheCharactersUnderIt_data()
{
    QTest::addColumn<int>("pixels");
    // The view's own 13 pixels and other sizes, as other screen scales give
    // them; each has a fractional advance, so a pitch rounded to whole
    // pixels drifts from the glyphs.
    for (int pixels : {11, 13, 17, 26}) QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(pixels))) << pixels;
}

void TestOutputWindow::dragCopiesTheCharactersUnderIt()
{
    QFETCH(int, pixels);
    pravex::ReportView& view = *window_->Memo1;
    QFont font = TPXout::ReportFont();
    font.setPixelSize(pixels);
    view.setFont(font);
    BuildDefaultReport(view);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    view.Refresh();

    // The first table row of the first section; the figure farthest to the
    // right that is in sight, where a drifting pitch is off by a column.
    constexpr std::size_t kRow = 12;
    const QString line = QString::fromStdString(view.Line(kRow));
    QVERIFY2(line.startsWith(QStringLiteral("   10     0.547     0.453")), qPrintable(line));
    const QFontMetricsF metrics(font);
    const qreal margin = pravex::ReportView::kTextMargin;
    // Where Qt's own text layout puts the boundary before a column.
    auto edge = [&](qsizetype column) { return margin + metrics.horizontalAdvance(line.left(column)); };
    qsizetype first = -1;
    for (qsizetype at = line.indexOf(QStringLiteral("0.")); at >= 0; at = line.indexOf(QStringLiteral("0."), at + 1))
        if (edge(at + 5) < view.viewport()->width()) first = at;
    QVERIFY(first >= 24);  // the third figure at the least
    const QString figure = line.mid(first, 5);
    const qreal from = edge(first);
    const qreal to = edge(first + 5);
    const qreal pitch = metrics.horizontalAdvance(QLatin1Char('M'));
    // The view's rows are whole pixels high; the row is shown third.
    view.verticalScrollBar()->setValue(int(kRow) - 2);
    const int rowHeight = QFontMetrics(font).lineSpacing();
    const int top = int(margin) + 2 * rowHeight + 1;
    const int y = int(margin) + 2 * rowHeight + rowHeight / 2;

    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(int(from + pitch / 4), y));
    QTest::mouseMove(port, QPoint(int((from + to) / 2), y));
    QTest::mouseMove(port, QPoint(int(to - pitch / 4), y));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(int(to - pitch / 4), y));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), figure);

    // Drawn: the highlight spans those characters, and inside it no glyph is
    // drawn in the text colour under or beside the highlighted ones.
    const QImage image = port->grab().toImage();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, top) != highlight) continue;  // above the digits' ink
        if (left < 0) left = x;
        right = x;
    }
    QVERIFY2(left >= 0, "no highlight drawn");
    QVERIFY2(std::abs(left - from) <= 1, qPrintable(QStringLiteral("highlight from %1, glyphs from %2").arg(left).arg(from)));
    QVERIFY2(std::abs(right + 1 - to) <= 1, qPrintable(QStringLiteral("highlight to %1, glyphs to %2").arg(right + 1).arg(to)));
    int dark = 0, light = 0;
    for (int py = top; py < top + rowHeight - 1; ++py) {
        for (int x = left; x <= right; ++x) {
            const int lightness = image.pixelColor(x, py).lightness();
            if (lightness < highlight.lightness() / 2) ++dark;
            if (lightness > 230) ++light;
        }
    }
    QCOMPARE(dark, 0);
    QVERIFY(light > 0);  // the selected glyphs themselves
    window_->hide();
}

void TestOutputWindow::enterInTheViewDoesNotPrint()
{
    BuildDefaultReport(window_->Lines());
    PrintToPdf(window_->Printer(), TempPath(QStringLiteral("report.pdf")));
    bool stillShown = false;
    AnswerNextModal([&](QWidget*) {
        // The buttons had the focus before the view, as a user tabs through.
        window_->print->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(window_->Memo1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->Memo1));
        QVERIFY(!window_->print->isDefault());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        pravex::guitest::DeliverPendingEvents();  // a print the keys set off would start from these
        stillShown = window_->isVisible() && QApplication::activeModalWidget() == window_.get();
        window_->ResumeClick();
    });
    window_->exec();
    QVERIFY(stillShown);
    QVERIFY(QDir(TempDir().path()).isEmpty());  // nothing printed
}

void TestOutputWindow::newReportOpensAtItsFirstLine()
{
    pravex::ReportView& view = *window_->Memo1;
    auto fill = [&view](int lines) {
        view.Clear();
        for (int i = 0; i < lines; ++i) view.Append("line " + std::to_string(i) + std::string(150, '.'));
    };
    fill(1000);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_End);
    QVERIFY(view.TopLine() > 0);
    QVERIFY(view.LeftColumn() > 0);
    window_->hide();

    fill(900);  // as the next Crunch writes it, into the hidden window
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(view.TopLine(), std::size_t{0});
    QCOMPARE(view.LeftColumn(), 0);
    window_->hide();
}

void TestOutputWindow::saveWritesExactBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("with extension") << "report.txt" << "report.txt";
    QTest::newRow("default extension added") << "report" << "report.txt";
}

void TestOutputWindow::saveWritesExactBytes()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    BuildDefaultReport(window_->Lines());
    auto seen = AnswerSaveDialog(TempPath(typed));
    window_->SaveClick();
    QVERIFY(seen->seen);
    QCOMPARE(seen->title, QStringLiteral("Save Pravex Output"));
    QCOMPARE(seen->filters, QStringList{QStringLiteral("Text files (*.TXT)")});
    QCOMPARE(seen->defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(seen->offeredName, QStringLiteral("pxout.txt"));
    QVERIFY(seen->confirmsOverwrite);

    const QByteArray bytes = ReadBytes(TempPath(written));
    QCOMPARE(bytes, DefaultReportBytes());
    // 202 lines of the default report; their lengths plus 2 bytes each.
    QCOMPARE(window_->Lines().Count(), std::size_t{202});
    qsizetype total = 0;
    for (std::size_t i = 0; i < window_->Lines().Count(); ++i)
        total += static_cast<qsizetype>(window_->Lines().Line(i).size()) + 2;
    QCOMPARE(bytes.size(), total);
    QVERIFY(bytes.startsWith("Pravex version 3\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Nothing else beside it: the temporary file is gone.
    QCOMPARE(QDir(TempDir().path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
}

void TestOutputWindow::saveRemembersNameAndReplacesLongerFile()
{
    const QString path = TempPath(QStringLiteral("old.txt"));
    WriteBytes(path, QByteArray(100000, 'Z'));
    BuildDefaultReport(window_->Lines());

    auto first = AnswerSaveDialog(path);
    auto prompt = AnswerOverwritePrompt();
    window_->SaveClick();
    QVERIFY(first->seen);
    QVERIFY(prompt->seen);
    QVERIFY2(prompt->text.contains(QStringLiteral("old.txt")), qPrintable(prompt->text));
    QCOMPARE(ReadBytes(path), DefaultReportBytes());
    QCOMPARE(window_->SaveFileName(), path);

    // The next save starts from the name chosen; cancelling it keeps the file.
    auto second = AnswerSaveDialog(QString(), false);
    window_->SaveClick();
    QVERIFY(second->seen);
    QCOMPARE(second->offeredName, QStringLiteral("old.txt"));
    QCOMPARE(ReadBytes(path), DefaultReportBytes());
}

void TestOutputWindow::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("short write") << "short";
}

void TestOutputWindow::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    BuildDefaultReport(window_->Lines());
    const QByteArray old(500, 'Z');  // shorter than the report's 12652 bytes
    QString folder = TempDir().path();
    QString path = TempPath(QStringLiteral("pxout.txt"));
    QString message;
    if (how == "missing") {
        folder = TempPath(QStringLiteral("missing"));
        path = folder + QStringLiteral("/pxout.txt");
        // The save's own words first, then the system's reason.
        message = QStringLiteral("Cannot create file %1: %2").arg(path, Reason(ENOENT));
    } else {
        WriteBytes(path, old);
        if (how == "read-only") {
            if (::geteuid() == 0) QSKIP("permissions do not stop the superuser");
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            message = QStringLiteral("Cannot create file %1: %2").arg(path, Reason(EACCES));
        } else {
            message = QStringLiteral("Cannot write file %1: %2").arg(path, Reason(EFBIG));
        }
    }

    AnswerSaveDialog(path);
    if (how != "missing") AnswerOverwritePrompt();
    auto error = ExpectMessageBox(message);

    struct rlimit saved{};
    if (how == "short") {
        // Writes beyond 1000 bytes fail with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limited = saved;
        limited.rlim_cur = 1000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    window_->SaveClick();
    if (how == "short") QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    if (how == "read-only") QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(error->seen);
    QVERIFY2(error->matched, qPrintable(error->text));
    QCOMPARE(error->title, QStringLiteral("Pravex"));
    QCOMPARE(error->icon, QMessageBox::Critical);
    QCOMPARE(window_->Lines().Count(), std::size_t{202});  // the window keeps its report
    if (how == "missing") {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pxout.txt")});
    }
}

void TestOutputWindow::refusedTargetStaysAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("FIFO that nobody reads") << "fifo";
    QTest::newRow("file the user may not write") << "read-only";
}

// Save refuses at once, without waiting for a reader and without replacing
// what the user may not write.
void TestOutputWindow::refusedTargetStaysAsItWas()
{
    QFETCH(QString, how);
    BuildDefaultReport(window_->Lines());
    const QString folder = TempDir().path();
    const QString path = TempPath(QStringLiteral("pxout.txt"));
    QString message;
    if (how == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        message = QStringLiteral("Cannot create file %1: nobody reads the FIFO").arg(path);
    } else {
        // Anyone may make files in the folder: only the file's own mode refuses.
        WriteBytes(path, "old report");
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        message = QStringLiteral("Cannot create file %1: File access denied").arg(path);
    }
    AnswerSaveDialog(path);
    AnswerOverwritePrompt();
    auto error = ExpectMessageBox(message);
    {
        std::optional<pravex::testsupport::AsOrdinaryUser> user;
        if (how == "read-only") {
            user.emplace();
            QVERIFY2(user->Bound(), "cannot act as the user nobody");
        }
        window_->SaveClick();
    }
    QVERIFY(error->seen);
    QVERIFY2(error->matched, qPrintable(error->text));
    struct stat info{};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    if (how == "fifo") {
        QVERIFY(S_ISFIFO(info.st_mode));
    } else {
        QCOMPARE(ReadBytes(path), QByteArray("old report"));
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("pxout.txt")});
}

void TestOutputWindow::cancelledDialogsChangeNothing()
{
    BuildDefaultReport(window_->Lines());
    auto save = AnswerSaveDialog(QString(), false);
    window_->SaveClick();
    QVERIFY(save->seen);

    const QString pdf = TempPath(QStringLiteral("cancelled.pdf"));
    PrintToPdf(window_->Printer(), pdf);
    bool printDialogSeen = false;
    AnswerNextModal([&printDialogSeen](QWidget* modal) {
        printDialogSeen = qobject_cast<QPrintDialog*>(modal) != nullptr;
        CloseModal(modal);
    });
    window_->printClick();
    QVERIFY(printDialogSeen);
    QVERIFY(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(window_->Lines().Count(), std::size_t{202});
}

void TestOutputWindow::printsOneLinePerReportLine()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils) is needed");
    BuildDefaultReport(window_->Lines());
    const QString pdf = TempPath(QStringLiteral("report.pdf"));
    PrintToPdf(window_->Printer(), pdf);
    bool accepted = false;
    AnswerNextModal([&accepted](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) return CloseModal(modal);
        accepted = true;
        dialog->accept();
    });
    window_->printClick();
    QVERIFY(accepted);
    QVERIFY(QFileInfo(pdf).size() > 0);

    QPrinter& printer = window_->Printer();
    QFont font(window_->Memo1->font());
    const double pitch = QFontMetricsF(font, &printer).horizontalAdvance(QLatin1Char('M')) * 72.0 / printer.resolution();
    const QStringList printed = PdfLines(pdf, pitch);
    QCOMPARE(printed.front(), QStringLiteral("      Pravex version 3"));
    const pravex::ReportLines& lines = window_->Lines();
    QCOMPARE(printed.size(), qsizetype(lines.Count()));
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const QString expected = TrimmedRight(QStringLiteral("      ") + QString::fromStdString(lines.Line(i)));
        QCOMPARE(TrimmedRight(printed[qsizetype(i)]), expected.trimmed().isEmpty() ? QString() : expected);
    }
}

void TestOutputWindow::printBreaksLongLinesAndStartsPages()
{
    // Two long lines: one of 200 characters, and one of 300, of which a line
    // read back holds only the first 255.
    const std::string long200 = std::string(199, 'a') + "Z";
    const std::string long300 = std::string(254, 'b') + "Y" + std::string(45, 'c');
    pravex::BoundedReportLines lines(1 << 20);
    constexpr int kShort = 150;  // enough for two pages
    lines.Append(long200);
    for (int i = 0; i < kShort; ++i) lines.Append("row " + std::to_string(i));
    lines.Append(long300);

    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = TempPath(QStringLiteral("long.pdf"));
    PrintToPdf(printer, pdf);
    const QFont font = TPXout::ReportFont();
    pravex::PrintReport(printer, font, lines);

    const QFontMetricsF metrics(font, &printer);
    const double advance = metrics.horizontalAdvance(QLatin1Char('M'));
    const int perLine = int(PrintedSize(printer).width() / advance);  // characters that fit a printed line
    QVERIFY(perLine > 60 && perLine < 200);
    const QStringList printed = PdfLines(pdf, advance * 72.0 / printer.resolution());

    // Six spaces and the 200 characters, broken into full printed lines.
    const QString first = QStringLiteral("      ") + QString::fromStdString(long200);
    int row = 0;
    for (qsizetype from = 0; from < first.size(); from += perLine, ++row)
        QCOMPARE(printed[row], first.mid(from, perLine));
    for (int i = 0; i < kShort; ++i, ++row) QCOMPARE(printed[row], QStringLiteral("      row %1").arg(i));
    const QString last = QStringLiteral("      ") + QString::fromStdString(long300.substr(0, 255));
    for (qsizetype from = 0; from < last.size(); from += perLine, ++row)
        QCOMPARE(printed[row], last.mid(from, perLine));
    QCOMPARE(printed.size(), qsizetype(row));

    // The pages: as many printed lines as fit, then a new page; none empty.
    const int perPage = int(PrintedSize(printer).height() / metrics.lineSpacing());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString pages = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Pages:"), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
    QCOMPARE(pages.toInt(), (row + perPage - 1) / perPage);
}

void TestOutputWindow::printErrorGoesToErrorBox()
{
    BuildDefaultReport(window_->Lines());
    const QString pdf = TempPath(QStringLiteral("missing/report.pdf"));
    PrintToPdf(window_->Printer(), pdf);
    AnswerNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) return CloseModal(modal);
        dialog->accept();
    });
    // The message names the file, then the system's reason, as a save's does.
    auto error = ExpectMessageBox(QStringLiteral("Cannot create file %1: %2").arg(pdf, Reason(ENOENT)));
    window_->printClick();
    QVERIFY(error->seen);
    QVERIFY2(error->matched, qPrintable(error->text));
    QCOMPARE(error->icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestOutputWindow::printToFileReplacesOnlyWhenDone_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("complete: the new pages replace the file") << "complete";
    QTest::newRow("cancelled after the first pages") << "cancel";
    QTest::newRow("failed after the first pages") << "fail";
}

// The job is stopped at its second progress call, with pages already drawn
// into the temporary file.
void TestOutputWindow::printToFileReplacesOnlyWhenDone()
{
    QFETCH(QString, ending);
    const QString pdf = TempPath(QStringLiteral("report.pdf"));
    const QByteArray old("%PDF-1.4 the pages printed before\n");
    WriteBytes(pdf, old);
    pravex::BoundedReportLines lines(1 << 20);
    for (int i = 0; i < 1000; ++i) lines.Append("row " + std::to_string(i));
    QPrinter printer(QPrinter::HighResolution);
    PrintToPdf(printer, pdf);
    pravex::PrintOptions options;
    int calls = 0;
    options.progress = [&](std::size_t, std::size_t) {
        if (++calls < 2 || ending == "complete") return true;
        if (ending == "fail") throw pravex::PrintError("Cannot start a new page");
        return false;
    };
    bool thrown = false;
    try {
        pravex::PrintFile file(printer);
        QVERIFY(file.IsFile());
        QCOMPARE(file.Name(), pdf);
        options.outputName = file.Name();
        pravex::PrintReport(printer, TPXout::ReportFont(), lines, options);
        file.Commit();
    } catch (const pravex::PrintCancelled&) {
        thrown = ending == "cancel";
    } catch (const pravex::PrintError&) {
        thrown = ending == "fail";
    }
    QCOMPARE(thrown, ending != "complete");
    QVERIFY(calls >= 2);
    QCOMPARE(printer.outputFileName(), pdf);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("report.pdf")});
    if (ending != "complete") {
        QCOMPARE(ReadBytes(pdf), old);
        return;
    }
    const QStringList printed = PdfLines(pdf, PrintPitch(printer));
    QCOMPARE(printed.size(), qsizetype(1000));
    QCOMPARE(printed.front(), QStringLiteral("      row 0"));
    QCOMPARE(printed.back(), QStringLiteral("      row 999"));
}

void TestOutputWindow::printCutShortKeepsTheOldFile_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("message");  // %1: the file's full name
    // The printer's engine tells no failed write itself: a job of one page
    // is found short only once it has ended.
    QTest::newRow("one page, found short at the end") << 40 << "Cannot write file %1: " + Reason(EFBIG);
    // A new page after a failed write fails.
    QTest::newRow("many pages, found short at a new page") << 1000 << QStringLiteral("Cannot start a new page on %1");
}

// A file size limit below the PDF's size cuts the job's writes short: the
// old file stays, and nothing else is left beside it.
void TestOutputWindow::printCutShortKeepsTheOldFile()
{
    QFETCH(int, lineCount);
    QFETCH(QString, message);
    const QString pdf = TempPath(QStringLiteral("report.pdf"));
    const QByteArray old("%PDF-1.4 the pages printed before\n");
    WriteBytes(pdf, old);
    pravex::BoundedReportLines lines(1 << 20);
    for (int i = 0; i < lineCount; ++i) lines.Append("row " + std::to_string(i));
    QPrinter printer(QPrinter::HighResolution);
    PrintToPdf(printer, pdf);

    struct rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 2048;  // a page takes more
    std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString shown;
    try {
        pravex::PrintFile file(printer);
        pravex::PrintOptions options;
        options.outputName = file.Name();
        pravex::PrintReport(printer, TPXout::ReportFont(), lines, options);
        file.Commit();
    } catch (const pravex::AtomicFileError& error) {
        shown = QString::fromStdString(pravex::AtomicFileMessage(error, pdf.toStdString()));
    } catch (const pravex::PrintError& error) {
        shown = QString::fromStdString(error.what());
    }
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    QCOMPARE(shown, message.arg(pdf));
    QCOMPARE(ReadBytes(pdf), old);
    QCOMPARE(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("report.pdf")});
}

void TestOutputWindow::printKeepsClearOfThePaperEdges_data()
{
    QTest::addColumn<bool>("headers");
    QTest::addColumn<double>("printerMarginMm");  // the margins set on the printer
    QTest::addColumn<double>("expectedMarginMm");
    // Qt's own PDF margins are 10 pt (3.5 mm), where printers clip.
    QTest::newRow("plain, no margins set") << false << 0.0 << 12.0;
    QTest::newRow("page headers, no margins set") << true << 0.0 << 12.0;
    QTest::newRow("page headers, Qt's 10 pt") << true << 10 / kPointsPerMm << 12.0;
    QTest::newRow("plain, 20 mm set") << false << 20.0 << 20.0;
    QTest::newRow("page headers, 20 mm set") << true << 20.0 << 20.0;
}

// Every word printed lies the margin or more from every edge of the paper;
// the first line and the header start at the margin, and the foot ends
// there: the pages use the printable area, not less.
void TestOutputWindow::printKeepsClearOfThePaperEdges()
{
    QFETCH(bool, headers);
    QFETCH(double, printerMarginMm);
    QFETCH(double, expectedMarginMm);
    pravex::BoundedReportLines lines(1 << 20);
    BuildDefaultReport(lines);
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = TempPath(QStringLiteral("margins.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(printerMarginMm, printerMarginMm, printerMarginMm, printerMarginMm),
                           QPageLayout::Millimeter);
    const pravex::PageFrame frame{QStringLiteral("Pravex version 3"), QStringLiteral("HERD7"),
                                  QStringLiteral("2026-12-26")};
    pravex::PrintOptions options;
    if (headers) options.frame = &frame;
    pravex::PrintReport(printer, TPXout::ReportFont(), lines, options);

    const PdfWords words = ReadWordBoxes(pdf);
    QVERIFY(words.pages.size() > 1);
    const double margin = expectedMarginMm * kPointsPerMm;
    const QRectF allowed = QRectF(QPointF(0, 0), words.paper).adjusted(margin, margin, -margin, -margin);
    constexpr double kSlack = 0.1;  // points: the PDF's rounding
    const double lineHeight = QFontMetricsF(TPXout::ReportFont(), &printer).lineSpacing() * 72 / printer.resolution();
    for (qsizetype p = 0; p < words.pages.size(); ++p) {
        QRectF used;
        for (const QRectF& word : words.pages[p]) used = used.united(word);
        const QString where = QStringLiteral("page %1: words within (%2, %3)-(%4, %5) pt, margins from %6 pt")
                                  .arg(p + 1).arg(used.left()).arg(used.top()).arg(used.right()).arg(used.bottom())
                                  .arg(margin);
        QVERIFY2(used.left() >= allowed.left() - kSlack && used.right() <= allowed.right() + kSlack, qPrintable(where));
        QVERIFY2(used.top() >= allowed.top() - kSlack && used.bottom() <= allowed.bottom() + kSlack, qPrintable(where));
        QVERIFY2(used.top() < allowed.top() + 1, qPrintable(where));
        if (!headers) continue;
        QVERIFY2(used.left() < allowed.left() + 1, qPrintable(where));  // the title
        QVERIFY2(used.bottom() > allowed.bottom() - lineHeight, qPrintable(where));  // the foot
    }
}

// The error box's text: what() as the UTF-8 it was made from (a file name
// with an "é" in it), a fixed text for an exception of no std kind, and
// "not enough memory" for a failed allocation.
void TestOutputWindow::errorBoxTextOfAnyException()
{
    const QString name = QStringLiteral("Cannot start printing on caf\u00e9.pdf");
    QString text;
    try {
        throw pravex::PrintError(name.toStdString());
    } catch (...) {
        text = CurrentErrorText();
    }
    QCOMPARE(text, name);
    try {
        throw 42;
    } catch (...) {
        text = CurrentErrorText();
    }
    QCOMPARE(text, QStringLiteral("Unknown error"));
    try {
        throw std::bad_alloc();
    } catch (...) {
        text = CurrentErrorText();
    }
    QCOMPARE(text, QStringLiteral("not enough memory"));
}

void TestOutputWindow::escapeAndCloseActAsResume_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Resume") << "resume";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Escape in the view") << "escape in view";
    QTest::newRow("title bar close") << "close";
    QTest::newRow("File > Resume") << "menu";
}

void TestOutputWindow::escapeAndCloseActAsResume()
{
    QFETCH(QString, how);
    BuildDefaultReport(window_->Lines());
    QWidget* focused = nullptr;
    bool wasModal = false;
    AnswerNextModal([&, how](QWidget* modal) {
        wasModal = modal == window_.get();
        focused = QApplication::focusWidget();
        if (how == "resume") QTest::mouseClick(window_->Resume, Qt::LeftButton);
        else if (how == "escape") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == "escape in view") {
            window_->Memo1->setFocus();
            QTest::keyClick(window_->Memo1, Qt::Key_Escape);
        }
        else if (how == "menu") window_->ResumeAction->trigger();
        else modal->close();
    });
    const int result = window_->exec();
    QVERIFY(wasModal);
    QCOMPARE(focused, static_cast<QWidget*>(window_->Resume));
    QCOMPARE(result, int(QDialog::Accepted));  // the same ending whichever way
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->Lines().Count(), std::size_t{202});
}

// The print dialog offers the printer and its settings, not which pages:
// with its options open, no page range is on show (Qt shows its range group
// for a CUPS system even where the range is not offered).
void TestOutputWindow::printDialogOffersNoPageRanges()
{
    window_->Lines().Append("Pravex version 3");
    auto seen = std::make_shared<QStringList>();
    AnswerNextModal([seen](QWidget* modal) { *seen = PageRangesOffered(modal); });
    window_->printClick();
    QCOMPARE(*seen, QStringList{QStringLiteral("dialog")});
}

void TestOutputWindow::menusHoldTheCommands_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("keys");
    const QKeySequence none;
    QTest::newRow("Save") << "&File" << "&Save..." << QKeySequence(QKeySequence::Save);
    QTest::newRow("Save as CSV") << "&File" << "Save &as CSV..." << none;
    QTest::newRow("Print") << "&File" << "&Print..." << QKeySequence(QKeySequence::Print);
    QTest::newRow("Print with page headers") << "&File" << "Print with page &headers..." << none;
    QTest::newRow("Print Preview") << "&File" << "Print Pre&view..." << none;
    QTest::newRow("Resume") << "&File" << "&Resume" << QKeySequence(QKeySequence::Close);
    QTest::newRow("Copy") << "&Edit" << "&Copy" << QKeySequence(QKeySequence::Copy);
    QTest::newRow("Copy table") << "&Edit" << "Copy &table" << none;
    QTest::newRow("Select All") << "&Edit" << "Select &All" << QKeySequence(QKeySequence::SelectAll);
    QTest::newRow("Find") << "&Edit" << "&Find..." << QKeySequence(QKeySequence::Find);
    QTest::newRow("Find Next") << "&Edit" << "Find &Next" << QKeySequence(Qt::Key_F3);
    QTest::newRow("Find Previous") << "&Edit" << "Find Pre&vious" << QKeySequence(Qt::SHIFT | Qt::Key_F3);
    QTest::newRow("Chart") << "&View" << "C&hart..." << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    QTest::newRow("Go to cut-point") << "&View" << "&Go to Cut-point..." << QKeySequence(Qt::CTRL | Qt::Key_G);
    QTest::newRow("Report window") << "&View" << "&Report window..." << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
}

// Alt and a letter acts at once only where no other text of the window or
// item of the menu has the same letter.
void TestOutputWindow::mnemonicsAreEachTheirOwn()
{
    QVERIFY2(MnemonicClash(window_.get()).isEmpty(), qPrintable(MnemonicClash(window_.get())));
}

void TestOutputWindow::menusHoldTheCommands()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QKeySequence, keys);
    QStringList menus;
    QAction* found = nullptr;
    for (QAction* top : window_->MenuBar->actions()) {
        menus << top->text();
        if (top->text() != menu) continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == item) found = action;
    }
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&View"}));
    QVERIFY2(found, qPrintable(item));
    QCOMPARE(found->shortcut(), keys);
}

void TestOutputWindow::contextMenuOffersCopyCommands()
{
    BuildDefaultReport(window_->Lines());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        // The menu is a popup, not a modal box: read it and close it.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        for (QAction* action : popup->actions())
            if (!action->isSeparator()) offered << action->text();
        popup->close();
    });
    QWidget* port = window_->Memo1->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), port->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(port, &event);
    QCOMPARE(offered, (QStringList{"&Copy", "Copy &table", "Select &All"}));
    window_->hide();
}

void TestOutputWindow::copyTableGivesTabSeparatedRows()
{
    pravex::ReportView& view = *window_->Memo1;
    BuildDefaultReport(view);
    // The caret on a table row of the second section (cut-point 2).
    const std::size_t heading = LineStarting(view, QStringLiteral("Assumptions: Cut-point =   2"));
    view.SetSelection({heading + 12, 3}, {heading + 12, 3});
    window_->CopyTableAction->trigger();
    const QStringList rows = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The default report's cut-point 2 section (tests/data/default.txt):
    // eight sample sizes, 10 to 80, each with HSPEC and five HSENS figures.
    // The head row holds the CSV table's names (the scenario's prevalences,
    // as pravex-report --format csv heads its columns), and every row names
    // the section's cut-point as the CSV's rows do.
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows[0], QStringLiteral("cut_point\tsample_size\tHSPEC\tHSENS_0.010\tHSENS_0.020\tHSENS_0.030\t"
                                     "HSENS_0.040\tHSENS_0.050"));
    QCOMPARE(rows[0], QString::fromStdString(pravex::CsvHeadRow(pravex::ResolvePlan(pravex::Scenario()))).replace(QLatin1Char(','), QLatin1Char('\t')));
    QCOMPARE(rows[1], QStringLiteral("2\t10\t0.907\t0.093\t0.093\t0.131\t0.131\t0.173"));
    QCOMPARE(rows[8], QStringLiteral("2\t80\t0.000\t1.000\t1.000\t1.000\t1.000\t1.000"));
    for (const QString& row : rows) QCOMPARE(row.split(QLatin1Char('\t')).size(), 8);

    // Before the first section (on the title) the first section is taken.
    view.SetSelection({0, 0}, {0, 0});
    window_->CopyTableAction->trigger();
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("\n1\t10\t0.547\t0.453\t")));

    // The names follow the scenario the report was computed from.
    const pravex::Scenario worked = pravex::testsupport::WorkedBinomial("1", "3");
    window_->Session().Begin(worked, pravex::ResolvePlan(worked), {});
    window_->CopyTableAction->trigger();
    QVERIFY(QApplication::clipboard()->text().startsWith(
        QStringLiteral("cut_point\tsample_size\tHSPEC\tHSENS_0.100\tHSENS_0.200\tHSENS_0.300\tHSENS_0.400\tHSENS_0.500\n")));
}

void TestOutputWindow::findFindsAndHighlights()
{
    pravex::ReportView& view = *window_->Memo1;
    BuildDefaultReport(view);
    // Where "0.999" stands in the report, read from the golden file.
    const QStringList golden = QString::fromStdString(pravex::testsupport::GoldenText(pravex::testsupport::kGoldenDefault))
                                   .split(QStringLiteral("\r\n"));
    QList<std::size_t> hits;
    for (qsizetype i = 0; i < golden.size(); ++i)
        for (qsizetype at = golden[i].indexOf("0.999"); at >= 0; at = golden[i].indexOf("0.999", at + 1))
            hits << std::size_t(i);
    QVERIFY(hits.size() >= 3);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));

    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    FindBox* box = window_->Finder();
    QVERIFY(box && box->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClicks(box->Field, QStringLiteral("0.999"));
    QTest::keyClick(box->Field, Qt::Key_Return);
    QCOMPARE(view.SelectedText(), QStringLiteral("0.999"));
    QCOMPARE(view.Caret().line, hits[0]);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(view.Caret().line, hits[1]);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(view.Caret().line, hits[2]);
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view.Caret().line, hits[1]);
    // The match is in sight and highlighted as a selection is.
    QVERIFY(view.TopLine() <= hits[1] && hits[1] < view.TopLine() + std::size_t(view.VisibleLineCount()));
    // Backwards from the first match goes round to the last.
    view.SetSelection({0, 0}, {0, 0});
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view.Caret().line, hits.back());

    box->Field->setText(QStringLiteral("no such text"));
    QTest::keyClick(box->Field, Qt::Key_Return);
    QCOMPARE(view.Caret().line, hits.back());  // the last match stays selected
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("findResult"))->text(),
             QStringLiteral("\"no such text\" is not in the report."));
    window_->ResumeClick();
    QVERIFY(!box->isVisible());  // the box goes with the window
}

void TestOutputWindow::goToCutPointListsTheSections()
{
    pravex::ReportView& view = *window_->Memo1;
    BuildDefaultReport(view);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QStringList listed;
    AnswerNextModal([&listed](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("sections"));
        if (!list) return CloseModal(modal);
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        list->setCurrentRow(6);
        static_cast<QDialog*>(modal)->accept();
    });
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    QStringList expected;
    for (int cut = 1; cut <= 10; ++cut) expected << QStringLiteral("Cut-point %1").arg(cut);
    QCOMPARE(listed, expected);
    QCOMPARE(view.TopLine(), LineStarting(view, QStringLiteral("Assumptions: Cut-point =   7")));
    QCOMPARE(window_->CaretCutPoint(), std::optional<int>(7));
    window_->hide();
}

void TestOutputWindow::chartItemOpensTheCaretsCutPoint()
{
    const pravex::Scenario scenario = pravex::testsupport::WorkedBinomial("1", "3");
    pravex::Count cut = 0;
    pravex::BuildReport(pravex::ResolvePlan(scenario), window_->Lines(), cut);
    window_->Session().Begin(scenario, pravex::ResolvePlan(scenario), {});
    pravex::ReportView& view = *window_->Memo1;
    const std::size_t heading = LineStarting(view, QStringLiteral("Assumptions: Cut-point =   3"));
    view.SetSelection({heading + 12, 0}, {heading + 12, 0});
    QVERIFY(window_->ChartAction->isEnabled());
    window_->ChartAction->trigger();
    pravex::ChartWindow* chart = pravex::FindChartWindow(window_.get());
    QVERIFY(chart);
    QVERIFY(WaitFor([chart] { return chart->IsReady(); }));
    QCOMPARE(chart->CutPointBox->currentText(), QStringLiteral("3"));
    chart->close();
}

// View > Report: the view itself in a resizable, maximizable window within
// the screen, usable while the output window runs modally, with the output
// window's menus acting on it; Resume closes it and gives the view back to
// the output window's layout.
void TestOutputWindow::reportWindowShowsTheSameReport()
{
    // A size kept from a larger screen.
    pravex::ProgramSettings()->setValue(QStringLiteral("ReportWindow/Size"), QSize(5000, 4000));
    BuildDefaultReport(window_->Lines());
    const QRect designed = window_->Memo1->geometry();
    QPointer<pravex::ReportWindow> report;
    QRect frame, area;
    bool maximized = false, clicked = false;
    std::size_t wentTo = 0;
    QString copied;
    AnswerNextModal([&](QWidget*) {
        window_->activateWindow();
        QTest::keyClick(window_->Resume, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        report = pravex::FindReportWindow(window_.get());
        if (!report || !QTest::qWaitForWindowExposed(report)) return window_->ResumeClick();
        frame = report->frameGeometry();
        area = report->screen()->availableGeometry();
        QCOMPARE(report->View(), window_->Memo1);
        QVERIFY(window_->ReportElsewhere->isVisible());
        // A click through the window system, which the modal window would
        // block for a window not its own, puts the caret in the view.
        pravex::ReportView* view = window_->Memo1;
        const QPoint row = view->viewport()->mapTo(report, QPoint(30, view->fontMetrics().height() * 5 + 4));
        QTest::mouseClick(report->windowHandle(), Qt::LeftButton, {}, row);
        clicked = WaitFor([view] { return view->Caret().line == 5; });
        // The output window's Go to and Copy table, from the window's menus.
        AnswerNextModal([](QWidget* modal) {
            if (auto* list = modal->findChild<QListWidget*>(QStringLiteral("sections"))) list->setCurrentRow(3);
            static_cast<QDialog*>(modal)->accept();
        });
        report->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(report));
        QTest::keyClick(report, Qt::Key_G, Qt::ControlModifier);
        wentTo = view->TopLine();
        bool inMenus = false;
        for (QAction* menu : report->MenuBar->actions())
            inMenus = inMenus || menu->menu()->actions().contains(window_->CopyTableAction);
        if (inMenus) window_->CopyTableAction->trigger();
        copied = QApplication::clipboard()->text();
        report->showMaximized();
        maximized = WaitFor([&report] { return report && report->isMaximized(); });
        window_->ResumeAction->trigger();
    });
    window_->exec();
    QVERIFY(report.isNull() || !report->isVisible());
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    QVERIFY(clicked);
    QCOMPARE(wentTo, LineStarting(window_->Lines(), QStringLiteral("Assumptions: Cut-point =   4")));
    QVERIFY(copied.startsWith(QStringLiteral("cut_point\t")));
    QVERIFY(copied.contains(QStringLiteral("\n4\t10\t")));
    QVERIFY(maximized);
    QVERIFY(WaitFor([&report] { return report.isNull(); }));
    // The view is back where it was laid out, with every line.
    QCOMPARE(window_->Memo1->parentWidget(), window_->Client);
    QCOMPARE(window_->Memo1->geometry(), designed);
    QVERIFY(!window_->ReportElsewhere->isVisibleTo(window_.get()));
    QCOMPARE(window_->Lines().Count(), std::size_t{202});
    // Fitted to the screen and maximized, never resized by the user: the
    // size kept from the larger screen stays for it.
    QCOMPARE(pravex::ProgramSettings()->value(QStringLiteral("ReportWindow/Size")).toSize(), QSize(5000, 4000));
}

void TestOutputWindow::saveAsCsvEqualsTheCommandLine_data()
{
    QTest::addColumn<bool>("worked");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("defaults, without replacement") << false << QStringList{};
    QTest::newRow("worked binomial, cut-points 1 to 3")
        << true
        << QStringList{"--protocol", "with", "--sens", "0.9", "--spec", "0.95", "--prev", "0.1,0.2,0.3,0.4,0.5",
                       "--samples", "10:35:10", "--cuts", "1:3"};
}

void TestOutputWindow::saveAsCsvEqualsTheCommandLine()
{
    QFETCH(bool, worked);
    QFETCH(QStringList, options);
    const pravex::Scenario scenario = worked ? pravex::testsupport::WorkedBinomial("1", "3") : pravex::Scenario{};
    window_->Session().Begin(scenario, pravex::ResolvePlan(scenario), {});
    auto seen = AnswerSaveDialog(TempPath(QStringLiteral("table")));
    window_->SaveCsvClick();
    QVERIFY(seen->seen);
    QCOMPARE(seen->title, QStringLiteral("Save Pravex Table as CSV"));
    QCOMPARE(seen->offeredName, QStringLiteral("pxout.csv"));
    const QByteArray saved = ReadBytes(TempPath(QStringLiteral("table.csv")));

    QProcess tool;
    tool.start(QStringLiteral(PRAVEX_REPORT_BINARY), QStringList{"--format", "csv"} + options);
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray expected = tool.readAllStandardOutput();
    QVERIFY(expected.startsWith("cut_point,sample_size,HSPEC,HSENS_"));
    QCOMPARE(saved, expected);
}

void TestOutputWindow::failedCsvSaveNamesTheFile()
{
    const QString path = TempPath(QStringLiteral("missing/table.csv"));
    AnswerSaveDialog(path);
    auto error = ExpectMessageBox(QString());
    window_->SaveCsvClick();
    QVERIFY(error->seen);
    // The save's own wording, the file named first.
    QVERIFY2(error->text.startsWith(QStringLiteral("Cannot create file %1").arg(path)), qPrintable(error->text));
    QCOMPARE(error->icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(path));
}

// A long table (sample sizes 1 to 10000 by 1, herd 10000, cut-points 1 to
// 150: 1.5 million rows) computed as Crunch computes a report, held by a
// gate in its progress report: the progress box shows and paints which row
// is under way, the window's cursor waits; Cancel or Escape ends it and the
// file keeps what it held. No time bound: the job holds until the box has
// answered.
void TestOutputWindow::longCsvSaveShowsProgressAndCancels_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

void TestOutputWindow::longCsvSaveShowsProgressAndCancels()
{
    QFETCH(bool, byEscape);
    pravex::Scenario scenario;
    scenario.WriteInt(pravex::FieldId::StartSam, 1);
    scenario.WriteInt(pravex::FieldId::StopSam, 10000);
    scenario.WriteInt(pravex::FieldId::StepSam, 1);
    scenario.WriteInt(pravex::FieldId::PopSize, 10000);
    scenario.WriteInt(pravex::FieldId::StartCut, 1);
    scenario.WriteInt(pravex::FieldId::StopCut, 150);
    window_->Session().Begin(scenario, pravex::ResolvePlan(scenario), {});
    const QString path = TempPath(QStringLiteral("table.csv"));
    WriteBytes(path, "the table before\n");
    pravex::guitest::ReportGate gate;
    window_->CsvGate = [&gate](const pravex::ReportProgress& p) { gate.Hold(p); };
    AnswerSaveDialog(path);
    auto prompt = AnswerOverwritePrompt();
    QString label, expectedLabel;
    int paints = 0;
    bool cursorWhileShown = false;
    AnswerNextModal([&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (!progress) return CloseModal(modal);
        pravex::guitest::PaintCounter counter;
        progress->installEventFilter(&counter);
        progress->update();
        const pravex::ReportProgress held = gate.Held();
        expectedLabel = QStringLiteral("Computing the table: section %1 of 150, row %2 of 10000")
                            .arg(held.sectionsDone + 1)
                            .arg(held.rowsDone);
        while (counter.paints == 0 || progress->labelText() != expectedLabel) QTest::qWait(1);
        paints = counter.paints;
        progress->removeEventFilter(&counter);
        label = progress->labelText();
        cursorWhileShown = QApplication::overrideCursor() != nullptr;
        if (byEscape)
            QTest::keyClick(progress, Qt::Key_Escape);
        else if (auto* button = progress->findChild<QPushButton*>())
            button->click();
        gate.Release();
    });
    window_->SaveCsvClick();
    window_->CsvGate = nullptr;
    gate.Release();
    QVERIFY(prompt->seen);
    QVERIFY(paints > 0);
    QCOMPARE(label, expectedLabel);
    QVERIFY(cursorWhileShown);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(gate.OffTheWindowsThread());
    QCOMPARE(ReadBytes(path), QByteArray("the table before\n"));
    QCOMPARE(pravex::testsupport::FolderNames(TempDir().path().toStdString()), std::set<std::string>{"table.csv"});
}

void TestOutputWindow::longPrintAsksFirstAndCancels_data()
{
    QTest::addColumn<bool>("printAll");
    QTest::addColumn<QByteArray>("oldFile");  // empty: no file there before
    const QByteArray old("%PDF-1.4 the pages printed before\n");
    QTest::newRow("No: nothing printed") << false << QByteArray();
    QTest::newRow("Yes, then Cancel in the progress box") << true << QByteArray();
    QTest::newRow("No, over an existing file") << false << old;
    QTest::newRow("Yes, then Cancel, over an existing file") << true << old;
}

void TestOutputWindow::longPrintAsksFirstAndCancels()
{
    QFETCH(bool, printAll);
    QFETCH(QByteArray, oldFile);
    pravex::ReportLines& lines = window_->Lines();
    lines.Clear();
    constexpr int kLines = 40000;  // some 600 pages: long enough to cancel
    for (int i = 0; i < kLines; ++i) lines.Append("row " + std::to_string(i));
    const QString pdf = TempPath(QStringLiteral("long.pdf"));
    if (!oldFile.isEmpty()) WriteBytes(pdf, oldFile);
    PrintToPdf(window_->Printer(), pdf);
    const int perPage = LinesPerPage(window_->Printer());
    const int pages = (kLines + perPage - 1) / perPage;
    QVERIFY(pages > 100);

    AcceptPrintDialog();
    auto question = ExpectMessageBox(QStringLiteral("The report takes %1 pages. Print all %1 pages?").arg(pages),
                                     printAll ? QMessageBox::Yes : QMessageBox::No);
    bool progressSeen = false;
    if (printAll) {
        AnswerNextModal([&progressSeen](QWidget* modal) {
            auto* progress = qobject_cast<QProgressDialog*>(modal);
            if (!progress) return CloseModal(modal);
            progressSeen = true;
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel")) button->click();
        });
    }
    window_->printClick();
    QVERIFY(question->seen);
    QVERIFY2(question->matched, qPrintable(question->text));
    QCOMPARE(progressSeen, printAll);
    // A cancelled job leaves no partial file, and the file that was there
    // as it was; no temporary file stays beside it.
    if (oldFile.isEmpty()) QVERIFY(!QFileInfo::exists(pdf));
    else QCOMPARE(ReadBytes(pdf), oldFile);
    const QStringList left = QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, oldFile.isEmpty() ? QStringList() : QStringList{QStringLiteral("long.pdf")});
    QCOMPARE(window_->Printer().outputFileName(), pdf);  // offered again next time
    QCOMPARE(window_->Lines().Count(), std::size_t(kLines));
}

void TestOutputWindow::pageHeadersReadBack()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils) is needed");
    BuildDefaultReport(window_->Lines());
    window_->Session().Begin(pravex::Scenario{}, pravex::ResolvePlan(pravex::Scenario{}), "HERD7");
    const QString pdf = TempPath(QStringLiteral("headers.pdf"));
    PrintToPdf(window_->Printer(), pdf);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    AcceptPrintDialog();
    window_->PrintWithHeadersClick();
    const QList<QStringList> pages = PdfPages(pdf, PrintPitch(window_->Printer()));
    QVERIFY(pages.size() > 1);

    const pravex::ReportLines& lines = window_->Lines();
    QStringList body;  // the report's lines as printed, in order
    QList<int> pageOf;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList& page = pages[p];
        QVERIFY(page.size() > 4);
        const QStringList header = page.front().split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
        QCOMPARE(header, (QStringList{"Pravex version 3", "HERD7", today}));
        QCOMPARE(page.back().trimmed(), QStringLiteral("page %1 of %2").arg(p + 1).arg(pages.size()));
        for (qsizetype k = 1; k + 1 < page.size(); ++k) {
            if (page[k].trimmed().isEmpty()) continue;
            body << TrimmedRight(page[k]);
            pageOf << int(p);
        }
    }
    QStringList expected;
    for (std::size_t i = 0; i < lines.Count(); ++i)
        if (!ReportLine(lines, i).trimmed().isEmpty()) expected << QStringLiteral("      ") + TrimmedRight(ReportLine(lines, i));
    QCOMPARE(body, expected);
    // Each section fits a page, so each is printed whole on one: from its
    // assumptions line to its closing separator.
    for (qsizetype k = 0; k < body.size(); ++k) {
        if (!body[k].trimmed().startsWith(QStringLiteral("Assumptions:"))) continue;
        qsizetype end = k;
        while (!body[end].trimmed().startsWith(QStringLiteral("-----"))) ++end;
        QVERIFY2(pageOf[k] == pageOf[end], qPrintable(body[k]));
    }
    // Plain Print of the same report keeps its pages line for line.
    QVERIFY(pages.size() > (qsizetype(lines.Count()) + LinesPerPage(window_->Printer()) - 1) / LinesPerPage(window_->Printer()));
}

void TestOutputWindow::previewShowsEitherLayout()
{
    BuildDefaultReport(window_->Lines());
    PrintToPdf(window_->Printer(), TempPath(QStringLiteral("preview.pdf")));
    int plainPages = 0, headerPages = 0;
    AnswerNextModal([&](QWidget* modal) {
        auto* pages = modal->findChild<QPrintPreviewWidget*>();
        auto* headers = modal->findChild<QAction*>(QStringLiteral("pageHeaders"));
        if (pages && headers) {
            plainPages = pages->pageCount();
            headers->trigger();
            headerPages = pages->pageCount();
        }
        CloseModal(modal);
    });
    window_->PreviewClick();
    // Plain pages: as many report lines as fit a page.
    const int perPage = LinesPerPage(window_->Printer());
    QCOMPARE(plainPages, (202 + perPage - 1) / perPage);
    // With headers, fewer lines fit and sections are kept whole: more pages.
    QVERIFY2(headerPages > plainPages, qPrintable(QStringLiteral("%1 against %2").arg(headerPages).arg(plainPages)));
    QVERIFY(QDir(TempDir().path()).isEmpty());  // a preview prints nothing

    // The preview's Print asks through the print dialog without page ranges.
    auto ranges = std::make_shared<QStringList>();
    AnswerNextModal([ranges](QWidget* modal) {
        QAction* print = nullptr;
        for (QAction* action : modal->findChildren<QAction*>())
            if (action->text() == QStringLiteral("Print")) print = action;
        if (!print) return CloseModal(modal);
        AnswerNextModal([ranges](QWidget* dialog) { *ranges = PageRangesOffered(dialog); });
        print->trigger();
        CloseModal(modal);
    });
    window_->PreviewClick();
    QCOMPARE(*ranges, QStringList{QStringLiteral("dialog")});
    // Accepted, it prints the pages on show over the file there, as a save
    // replaces one, and closes the preview.
    WriteBytes(TempPath(QStringLiteral("preview.pdf")), QByteArray("%PDF-1.4 the pages printed before\n"));
    AnswerNextModal([](QWidget* modal) {
        for (QAction* action : modal->findChildren<QAction*>())
            if (action->text() == QStringLiteral("Print")) {
                AcceptPrintDialog();
                action->trigger();
            }
    });
    window_->PreviewClick();
    QCOMPARE(PdfPages(TempPath(QStringLiteral("preview.pdf")), PrintPitch(window_->Printer())).size(), plainPages);
    QCOMPARE(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("preview.pdf")});
    QCOMPARE(window_->Printer().outputFileName(), TempPath(QStringLiteral("preview.pdf")));
    QFile::remove(TempPath(QStringLiteral("preview.pdf")));

    // A long report is asked about first; No shows no preview.
    pravex::ReportLines& lines = window_->Lines();
    lines.Clear();
    const int longer = 101 * perPage + 1;
    for (int i = 0; i < longer; ++i) lines.Append("row " + std::to_string(i));
    auto question = ExpectMessageBox(QStringLiteral("The report takes 102 pages. Show all 102 pages?"), QMessageBox::No);
    window_->PreviewClick();
    QVERIFY2(question->matched, qPrintable(question->text));
}

void TestOutputWindow::previewLaysOutOnTheWorkerAndCancels_data()
{
    QTest::addColumn<bool>("atFirst");  // the first layout, else Page headers' in the open preview
    QTest::addColumn<QString>("held");  // what the box tells of the pass held
    QTest::newRow("the first layout: the preview does not open") << true << "Laying out the pages: line ";
    // Pages with headers are counted first, for their feet.
    QTest::newRow("Page headers: the preview closes") << false << "Counting the pages: line ";
}

// Held on the worker past half a second, a layout shows the progress box
// over the painted windows; its Cancel ends the preview. Nothing waits on
// time: the latch holds the layout until the box has been answered.
void TestOutputWindow::previewLaysOutOnTheWorkerAndCancels()
{
    QFETCH(bool, atFirst);
    QFETCH(QString, held);
    BuildDefaultReport(window_->Lines());
    PrintToPdf(window_->Printer(), TempPath(QStringLiteral("preview.pdf")));
    pravex::guitest::Latch latch;
    window_->PreviewGate = [&latch] { latch.Hold(); };
    if (atFirst) latch.Arm();
    QString label, cancelText;
    bool cursorWhileShown = false, previewSeen = false, previewOpenAfter = true;
    const auto cancelBox = [&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (!progress) return CloseModal(modal);
        latch.Held();
        label = progress->labelText();
        cursorWhileShown = QApplication::overrideCursor() != nullptr;
        if (auto* button = progress->findChild<QPushButton*>()) {
            cancelText = button->text();
            button->click();
        }
        latch.Release();
    };
    if (atFirst) {
        AnswerNextModal(cancelBox);
    } else {
        AnswerNextModal([&](QWidget* modal) {
            auto* preview = qobject_cast<pravex::ReportPreview*>(modal);
            if (!preview) return CloseModal(modal);
            previewSeen = true;
            latch.Arm();
            AnswerNextModal(cancelBox);
            preview->HeadersAction->trigger();
            previewOpenAfter = preview->isVisible();
        });
    }
    window_->PreviewClick();
    window_->PreviewGate = nullptr;
    latch.Release();
    QVERIFY(latch.OffTheWindowsThread());
    QCOMPARE(cancelText, QStringLiteral("Cancel"));
    QVERIFY2(label.startsWith(held), qPrintable(label));
    QVERIFY(cursorWhileShown);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(previewSeen, !atFirst);
    QVERIFY(!previewOpenAfter || atFirst);
    QVERIFY(window_->findChildren<pravex::ReportPreview*>().isEmpty());
    QVERIFY(QDir(TempDir().path()).isEmpty());  // a preview prints nothing
}

// The pages are laid out for a printer of the preview's own, set up as the
// window's, which goes with the preview: the window's printer holds none.
void TestOutputWindow::previewPagesGoWhenItCloses()
{
    BuildDefaultReport(window_->Lines());
    PrintToPdf(window_->Printer(), TempPath(QStringLiteral("preview.pdf")));
    QPointer<pravex::ReportPreview> shown;
    QPointer<QPrintPreviewWidget> pages;
    bool ownPrinter = false, samePaper = false;
    int pageCount = 0;
    AnswerNextModal([&](QWidget* modal) {
        shown = qobject_cast<pravex::ReportPreview*>(modal);
        if (shown) {
            pages = shown->Pages;
            pageCount = pages->pageCount();
            ownPrinter = &shown->Printer() != &window_->Printer();
            samePaper = shown->Printer().pageLayout().isEquivalentTo(window_->Printer().pageLayout()) &&
                        shown->Printer().outputFileName() == window_->Printer().outputFileName();
        }
        CloseModal(modal);
    });
    window_->PreviewClick();
    QVERIFY(pageCount > 0);
    QVERIFY(ownPrinter);
    QVERIFY(samePaper);
    QVERIFY(!shown);
    QVERIFY(!pages);
}

// The process's resident memory in MiB, from the system's record of it; -1
// where there is none.
double ResidentMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return -1;
}

// Print Preview over the window's report, answered Yes to its question;
// the layout is held at its last progress report, so that its progress box
// shows whatever the machine's speed, and closes as soon as it is released.
// The resident memory while the preview is open.
double PreviewOnce(TPXout& window, int pages)
{
    const int reportCount = int((window.Lines().Count() + 255) / 256);  // one each 256 lines, from the first
    pravex::guitest::Latch latch;
    latch.Arm();
    int reports = 0;
    window.PreviewGate = [&latch, &reports, reportCount] {
        if (++reports == reportCount) latch.Hold();
    };
    double open = -1;
    auto question = ExpectMessageBox(QStringLiteral("The report takes %1 pages. Show all %1 pages?").arg(pages),
                                     QMessageBox::Yes);
    AnswerNextModal([&](QWidget* modal) {
        if (!qobject_cast<QProgressDialog*>(modal)) return CloseModal(modal);
        latch.Held();
        AnswerNextModal([&open](QWidget* preview) {
            if (qobject_cast<pravex::ReportPreview*>(preview)) open = ResidentMib();
            CloseModal(preview);
        });
        latch.Release();
    });
    window.PreviewClick();
    window.PreviewGate = nullptr;
    latch.Release();
    if (!question->matched) qWarning("asked: %s", qPrintable(question->text));
    return open;
}

// A preview's pages take memory by the page; once it closes, the memory
// is the system's again, not kept by the process for later.
void TestOutputWindow::previewMemoryReturnsWhenItCloses()
{
#if !defined(__GLIBC__)
    QSKIP("the memory given back is the GNU C library's to tell");
#endif
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator holds freed memory in quarantine and keeps it from the system");
#endif
    if (ResidentMib() < 0) QSKIP("no /proc/self/status here to read the resident memory from");
    pravex::ReportLines& lines = window_->Lines();
    lines.Clear();
    constexpr int kLines = 80000;  // some 1,300 pages, tens of MiB
    for (int i = 0; i < kLines; ++i) lines.Append("row " + std::to_string(i));
    PrintToPdf(window_->Printer(), TempPath(QStringLiteral("preview.pdf")));
    const int pages = (kLines + LinesPerPage(window_->Printer()) - 1) / LinesPerPage(window_->Printer());
    // A first preview sets up what any keeps; what it and the tests before
    // freed is given back here, so that the second's pages take new memory.
    QVERIFY(PreviewOnce(*window_, pages) > 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pravex::ReturnFreedMemory();
    const double before = ResidentMib();
    const double open = PreviewOnce(*window_, pages);
    const double after = ResidentMib();
    QVERIFY(open > 0);
    const double pagesTook = open - before;
    if (pagesTook < 8) QSKIP(qPrintable(QStringLiteral("the pages took %1 MiB: too little to tell").arg(pagesTook)));
    QVERIFY2(after - before < pagesTook / 4,
             qPrintable(QStringLiteral("%1 MiB before, %2 open, %3 after").arg(before).arg(open).arg(after)));
}

void TestOutputWindow::pageCountOnTheWorkerAndCancels_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");  // the progress box's
    QTest::newRow("Print Preview") << "preview" << "Print Preview";
    QTest::newRow("Print") << "print" << "Printing";
    QTest::newRow("Print with page headers") << "headers" << "Printing";
}

// The pages are counted before the question about a long job, on the
// worker: held there past half a second, the count shows the progress box
// over the painted window, and its Cancel ends the command with nothing
// asked, shown or printed. The latch, not a time, holds the count.
void TestOutputWindow::pageCountOnTheWorkerAndCancels()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    BuildDefaultReport(window_->Lines());
    const QString pdf = TempPath(QStringLiteral("report.pdf"));
    const QByteArray old("%PDF-1.4 the pages printed before\n");
    WriteBytes(pdf, old);
    PrintToPdf(window_->Printer(), pdf);
    pravex::guitest::Latch latch;
    latch.Arm();
    window_->CountGate = [&latch] { latch.Hold(); };
    QString label, boxTitle, cancelText;
    bool cursorWhileShown = false;
    if (command != "preview") AcceptPrintDialog();
    AnswerNextModal([&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (!progress) return CloseModal(modal);
        latch.Held();
        label = progress->labelText();
        boxTitle = progress->windowTitle();
        cursorWhileShown = QApplication::overrideCursor() != nullptr;
        if (auto* button = progress->findChild<QPushButton*>()) {
            cancelText = button->text();
            button->click();
        }
        latch.Release();
    });
    if (command == "preview") window_->PreviewClick();
    else if (command == "print") window_->printClick();
    else window_->PrintWithHeadersClick();
    window_->CountGate = nullptr;
    latch.Release();
    QVERIFY(latch.OffTheWindowsThread());
    QVERIFY2(label.startsWith(QStringLiteral("Counting the pages: line ")), qPrintable(label));
    QCOMPARE(boxTitle, title);
    QCOMPARE(cancelText, QStringLiteral("Cancel"));
    QVERIFY(cursorWhileShown);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window_->findChildren<pravex::ReportPreview*>().isEmpty());
    QCOMPARE(ReadBytes(pdf), old);
    QCOMPARE(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("report.pdf")});
}

PRAVEX_GUI_TEST_MAIN(TestOutputWindow)
#include "test_output.moc"
