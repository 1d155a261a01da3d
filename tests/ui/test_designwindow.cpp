// The Design window: opened from the input window, the answer as the entries
// are typed (in pravex-design's words), the newest entries winning, a wrong
// entry's message and no stale answer, the chart and saving it, Use in report
// and the report Crunch then shows, the remembered size, and the window
// waiting while the modal output window is open.
#include "guitest.h"
#include "toolwindowstest.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>

#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "charts/chartview.h"
#include "design/design.h"
#include "session/designreport.h"
#include "ui/design/designwindow.h"
#include "ui/common/jobpool.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/common/programsettings.h"
#include "ui/output/pxoutput.h"
#include "design/shownvalue.h"

using namespace pravex;
using namespace pravex::guitest;
using pravex::DesignWindow;
using pravex::FieldId;
using pravex::design::Model;

namespace {

// The herd of 2000 of the design finder's worked example (test Se 0.85, Sp
// 0.98, design prevalence 0.02, targets 0.95): the exact model needs 954
// animals, and every size from 1045 meets; pravex-design gives the
// hypergeometric model's 713 at cut-point 20 and the binomial one's 1076 at
// 30.
struct Entries {
    const char* sens = "0.85";
    const char* spec = "0.98";
    const char* herd = "2000";
    const char* prevalence = "0.02";
    Model model = Model::Exact;
    const char* maxSample = "";
};

Entries WithModel(int model)
{
    Entries e;
    e.model = static_cast<Model>(model);
    return e;
}

void Enter(DesignWindow* w, const Entries& e)
{
    w->Sens->setText(QString::fromLatin1(e.sens));
    w->Spec->setText(QString::fromLatin1(e.spec));
    w->Herd->setText(QString::fromLatin1(e.herd));
    w->Prevalence->setText(QString::fromLatin1(e.prevalence));
    w->MaxSample->setText(QString::fromLatin1(e.maxSample));
    w->ModelBox->setCurrentIndex(static_cast<int>(e.model));
}

QStringList Options(const Entries& e)
{
    QStringList options{"--model", QString::fromLatin1(pravex::design::ModelName(e.model)), "--sens",
                        QString::fromLatin1(e.sens), "--spec", QString::fromLatin1(e.spec), "--prevalence",
                        QString::fromLatin1(e.prevalence), "--herd", QString::fromLatin1(e.herd)};
    if (*e.maxSample) options << "--max-sample" << QString::fromLatin1(e.maxSample);
    return options;
}

// pravex-design's text, its lines joined by blanks.
QString CommandLineWords(const Entries& e)
{
    QProcess tool;
    tool.start(QStringLiteral(PRAVEX_DESIGN_BINARY), Options(e));
    if (!tool.waitForFinished(60000)) return QStringLiteral("<pravex-design did not finish>");
    return QString::fromUtf8(tool.readAllStandardOutput()).simplified();
}

bool WaitComplete(DesignWindow* w) { return WaitFor([w] { return w->IsComplete(); }); }

// Every search started so far, superseded ones included, has ended and what
// it sent has arrived: nothing more can turn up later.
void EveryRunEnded()
{
    pravex::JobPool().waitForDone();
    pravex::guitest::DeliverPendingEvents();
}

QString RunTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(tool);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Answers the save dialog with the file name.
void AnswerSaveDialog(const QString& path)
{
    AnswerNextModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!nameField) return CloseModal(modal);
        nameField->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The report's row of sample size n in the section of cut-point c: HSPEC
// and the five HSENS as printed.
QStringList ReportRow(int cut, int n)
{
    const pravex::ReportLines& lines = PXout->Lines();
    const QRegularExpression row(QStringLiteral("^ *%1((?: +\\d\\.\\d{3}){6})$").arg(n));
    int section = 0;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const QString line = QString::fromStdString(lines.Line(i));
        if (line.startsWith(QStringLiteral("Assumptions: Cut-point =")))
            section = line.mid(25, 3).trimmed().toInt();
        const QRegularExpressionMatch m = row.match(line);
        if (section == cut && m.hasMatch()) return m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {};
}

}  // namespace

class TestDesignWindow : public MainWindowsTest {
    Q_OBJECT

protected:
    // The Design window with the entries, once its answer is complete.
    DesignWindow* Design(const Entries& e)
    {
        DesignWindow* w = pravex::ShowDesignWindow(PXIn);
        Enter(w, e);
        return WaitComplete(w) ? w : nullptr;
    }

private slots:
    void startsFromTheInputWindowAndItsDefaults();
    void typingUpdatesTheAnswer();
    void proportionsTakeSixDecimals_data();
    void proportionsTakeSixDecimals();
    void newestEntriesWin();
    void wrongEntryShowsItsErrorAndNoStaleAnswer_data();
    void wrongEntryShowsItsErrorAndNoStaleAnswer();
    void chartShowsTheSawtoothAndTheDesign();
    void chartOfALargeDesignDrawsTheRunEnds();
    void shownValuesAgreeWithTheDecision();
    void infectedCountedFromTheDecimals();
    void chartSavesAsSvgAndPdf();
    void useInReportFillsThePages_data();
    void useInReportFillsThePages();
    void neighbourhoodKeepsToTheReportsRanges_data();
    void neighbourhoodKeepsToTheReportsRanges();
    void sizeIsRemembered();
    void waitsWhileTheOutputWindowIsOpen();
    void progressAndCancelWhileTheSearchIsHeld();
    void failedSearchShowsItsErrorLine();
};

// The fields start from the input window's test and herd (its opening from
// the Tools menu is the Tools windows' table), the rest from their defaults.
void TestDesignWindow::startsFromTheInputWindowAndItsDefaults()
{
    PXIn->PopSize->setText(QStringLiteral("500"));
    DesignWindow* w = pravex::ShowDesignWindow(PXIn);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->Spec->text(), QStringLiteral("0.950"));
    QCOMPARE(w->TargetSens->text(), QStringLiteral("0.95"));
    QCOMPARE(w->TargetSpec->text(), QStringLiteral("0.95"));
    QCOMPARE(w->ModelBox->currentText(), QStringLiteral("exact"));
    QCOMPARE(w->MaxSample->placeholderText(), QStringLiteral("default 500"));
    // M's default follows the herd: 10000 at most, and while no herd is given.
    for (const auto& [herd, shown] : {std::pair{"", "default 10000"}, std::pair{"20000", "default 10000"},
                                      std::pair{"1000001", "default 10000"}, std::pair{"750", "default 750"}}) {
        w->Herd->setText(QString::fromLatin1(herd));
        QCOMPARE(w->MaxSample->placeholderText(), QString::fromLatin1(shown));
    }
    w->close();
    QVERIFY(WaitFor([] { return !pravex::FindDesignWindow(PXIn); }));
    PXIn->DesignAction->trigger();
    w = pravex::FindDesignWindow(PXIn);
    QVERIFY(w && w->isVisible());
    PXIn->DesignAction->trigger();
    QCOMPARE(PXIn->findChildren<DesignWindow*>().size(), 1);
}

// The answer follows the entries, in the command line's words.
void TestDesignWindow::typingUpdatesTheAnswer()
{
    Entries e;
    DesignWindow* w = Design(e);
    QVERIFY(w);
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
    QVERIFY(w->Answer->text().contains(QStringLiteral("Sample 954 animals and declare the herd positive at 27 or more")));
    QVERIFY(w->Answer->text().contains(QStringLiteral("every sample size from 1045 up to 2000 does")));
    // Typed, one key at a time: the prevalence 0.02 becomes 0.05.
    w->Prevalence->setFocus();
    w->Prevalence->setCursorPosition(4);
    QTest::keyClick(w->Prevalence, Qt::Key_Backspace);
    QTest::keyClick(w->Prevalence, Qt::Key_5);
    QCOMPARE(w->Prevalence->text(), QStringLiteral("0.05"));
    QVERIFY(w->Shown() == std::nullopt || w->ShownInputs().prevalence == 0.05);
    QVERIFY(WaitComplete(w));
    e.prevalence = "0.05";
    QCOMPARE(w->ShownInputs().prevalence, 0.05);
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
    // Another model.
    w->ModelBox->setCurrentIndex(static_cast<int>(Model::Binomial));
    QVERIFY(WaitComplete(w));
    e.model = Model::Binomial;
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
}

void TestDesignWindow::proportionsTakeSixDecimals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("seven decimals") << "DesignSens" << "0.1234567" << "0.123456";
    QTest::newRow("seven after a bare point") << "DesignPrevalence" << ".1234567" << ".123456";
    QTest::newRow("six decimals") << "TargetSpec" << "0.999999" << "0.999999";
    QTest::newRow("a whole number") << "DesignSpec" << "1" << "1";
    // The herd is a count: its picture alone bounds it.
    QTest::newRow("herd") << "DesignHerd" << "1234567" << "1234567";
}

// Typed or pasted, a proportion keeps at most six decimals: the seventh
// digit is refused as a character outside the picture is.
void TestDesignWindow::proportionsTakeSixDecimals()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    DesignWindow* w = pravex::ShowDesignWindow(PXIn);
    auto* entry = w->findChild<NumericField*>(field);
    QVERIFY(entry);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    entry->setFocus();
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    QTest::keyClicks(entry, typed);
    QCOMPARE(entry->text(), kept);
    // A paste of the whole text is refused, leaving the field as it was.
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    QGuiApplication::clipboard()->setText(typed);
    entry->paste();
    QCOMPARE(entry->text(), typed == kept || field == QLatin1String("DesignHerd") ? typed : QString());
}

// A long computation superseded before it could answer is never shown: the
// window answers only the entries it holds.
void TestDesignWindow::newestEntriesWin()
{
    DesignWindow* w = pravex::ShowDesignWindow(PXIn);
    QSignalSpy completed(w, &DesignWindow::Completed);
    // A herd of a million searched to 100,000: the longest the window takes.
    Enter(w, {"0.85", "0.98", "1000000", "0.001", Model::Exact, "100000"});
    const Entries last;
    Enter(w, last);
    QVERIFY(WaitComplete(w));
    QCOMPARE(w->ShownInputs().herd, 2000);
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(last));
    EveryRunEnded();
    QCOMPARE(completed.count(), 1);
}

void TestDesignWindow::wrongEntryShowsItsErrorAndNoStaleAnswer_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("message");
    const int exact = static_cast<int>(Model::Exact);
    // The verdicts and their wordings are the design form's (test_forms): here
    // one entry the field itself refuses, one left empty, and one beyond
    // another field's bound, each red, told in the form's window wording.
    QTest::newRow("sensitivity not a number") << "DesignSens" << "0.9-" << exact
                                              << "Value is not valid for this field type. Test sensitivity takes a number from 0 to 1.";
    QTest::newRow("no target specificity") << "TargetSpec" << "   " << exact
                                           << "No value entered. Target herd specificity takes a number from 0 to 1.";
    QTest::newRow("M above the herd")
        << "MaxSample" << "2001" << exact
        << "Value is not within required range. Largest sample size M takes a whole number from 1 to 2000 (the herd size).";
}

void TestDesignWindow::wrongEntryShowsItsErrorAndNoStaleAnswer()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, model);
    QFETCH(QString, message);
    const Entries e = WithModel(model);
    DesignWindow* w = Design(e);
    QVERIFY(w);
    auto* entry = w->findChild<NumericField*>(field);
    QVERIFY(entry);
    const QString before = entry->text();
    entry->setText(text);
    QCOMPARE(w->Status->text(), message);
    QVERIFY(entry->InError());
    QVERIFY(!w->Shown());
    QCOMPARE(w->Answer->text(), QString());
    QVERIFY(!w->Chart->CurveSeries(0));
    QVERIFY(!w->UseInReport->isEnabled());
    QVERIFY(!w->SaveChart->isEnabled());
    // Nothing computed before the entry turns up later.
    EveryRunEnded();
    QVERIFY(!w->Shown());
    // Mended, the field loses its colours and the answer is back.
    entry->setText(before);
    QVERIFY(!entry->InError());
    QVERIFY(WaitComplete(w));
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
}

// HSe and HSp at c(n) for every n up to a quarter beyond the size from which
// all meet, the targets, the design marked, and the sawtooth: sizes above 954
// that fail.
void TestDesignWindow::chartShowsTheSawtoothAndTheDesign()
{
    DesignWindow* w = Design({});
    QVERIFY(w);
    const pravex::design::DesignAnswer& answer = w->Shown()->answer;
    const pravex::ChartView* chart = w->Chart;
    const QLineSeries* hse = chart->CurveSeries(0);
    const QLineSeries* hsp = chart->CurveSeries(1);
    QVERIFY(hse && hsp);
    QCOMPARE(hse->count(), 1045 + 1045 / 4);
    QCOMPARE(hsp->count(), hse->count());
    int failingAbove = 0;
    for (int i = 0; i < hse->count(); ++i) {
        const double n = i + 1;
        QCOMPARE(hse->at(i).x(), n);
        const pravex::design::HerdProbabilities p =
            pravex::design::EvaluateDesign(w->ShownInputs(), i + 1, w->Shown()->rows[static_cast<std::size_t>(i)].cutPoint);
        QCOMPARE(hse->at(i).y(), p.hsens);
        QCOMPARE(hsp->at(i).y(), p.hspec);
        QVERIFY(hsp->at(i).y() >= 0.95);
        failingAbove += n > 954 && hse->at(i).y() < 0.95;
    }
    QVERIFY(failingAbove > 0);
    QVERIFY(hse->at(953 - 1).y() < 0.95);
    QCOMPARE(chart->TargetSeries(0)->at(0).y(), 0.95);
    QCOMPARE(chart->TargetSeries(1)->at(0).y(), 0.95);
    QCOMPARE(chart->MarkSeries()->at(0), QPointF(954, answer.design.hsens));
    QCOMPARE(chart->MarkSeries()->name(), QStringLiteral("Design: n = 954, c = 27"));
    // The tooltip under the pointer near n = 954 (a pixel spans more than
    // one sample size) gives that size's row.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QPointF scene = chart->chart()->mapToPosition(QPointF(954, 0.5), chart->CurveSeries(0));
    const QString tip = chart->ToolTipAt(chart->mapFromScene(scene));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^n = (\\d+), c = (\\d+)\nHSe = (0\\.\\d{6})\nHSp = (0\\.\\d{6})$")).match(tip);
    QVERIFY2(m.hasMatch(), qPrintable(tip));
    const int n = m.captured(1).toInt();
    QVERIFY2(std::abs(n - 954) <= 2, qPrintable(tip));
    const pravex::design::DesignRow& row = w->Shown()->rows[static_cast<std::size_t>(n - 1)];
    QCOMPARE(m.captured(2).toInt(), row.cutPoint);
    QCOMPARE(m.captured(3).toStdString(), pravex::design::ShownProbability(row.hsens, 0.95, row.meets, 6));
    QCOMPARE(m.captured(4).toStdString(), pravex::design::ShownProbability(row.hspec, 0.95, true, 6));
}

// Binomial, Se = Sp = 1, p = 0.5, target herd sensitivity 1, M 60: HSe = 1 -
// 0.5^n never reaches 1, but from n = 21 it rounds to 1.000000 and from
// n = 54 its double is 1. The tooltip shows it below the target; the answer
// says the best is 0.9999.
void TestDesignWindow::shownValuesAgreeWithTheDecision()
{
    DesignWindow* w = pravex::ShowDesignWindow(PXIn);
    Enter(w, {"1", "1", "", "0.5", Model::Binomial, "60"});
    w->TargetSens->setText(QStringLiteral("1"));
    QVERIFY(WaitComplete(w));
    QVERIFY(!w->Shown()->answer.found);
    QVERIFY2(w->Answer->text().simplified().contains(
                 QStringLiteral("the best herd sensitivity at the target specificity is 0.9999, with 60 animals")),
             qPrintable(w->Answer->text()));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const pravex::ChartView* chart = w->Chart;
    for (const int n : {40, 60}) {
        // The chart's layout settles after the window shows: the point under
        // the pointer is looked for until it names the size.
        QString tip;
        const QString size = QStringLiteral("n = %1, ").arg(n);
        WaitFor([&] {
            const QPointF scene = chart->chart()->mapToPosition(QPointF(n, 0.5), chart->CurveSeries(0));
            tip = chart->ToolTipAt(chart->mapFromScene(scene));
            return tip.startsWith(size);
        });
        QCOMPARE(tip, QStringLiteral("n = %1, c = 1\nHSe = 0.999999\nHSp = 1.000000").arg(n));
    }
}

// The exact model counts 0.35 of a herd of 10 as 3.5, so 4 infected, as
// pravex-design does: 5 animals at Se 0.95, Sp 1 (3 infected would need 6).
void TestDesignWindow::infectedCountedFromTheDecimals()
{
    const Entries e{"0.95", "1", "10", "0.35", Model::Exact, ""};
    DesignWindow* w = Design(e);
    QVERIFY(w);
    QCOMPARE(w->Shown()->answer.figures.infected, 4);
    QVERIFY(w->Answer->text().simplified().contains(QStringLiteral("a herd of 10 animals with 4 infected")));
    QVERIFY(w->Answer->text().simplified().contains(QStringLiteral("Sample 5 animals")));
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
}

// Binomial, design prevalence 0.003, M 100,000: pravex-design answers 36314
// animals at cut-point 771, every size from 37047 meeting. The chart reaches
// 46308 through the first and last size of each run of equal c(n), and the
// design's own row.
void TestDesignWindow::chartOfALargeDesignDrawsTheRunEnds()
{
    DesignWindow* w = Design({"0.85", "0.98", "", "0.003", Model::Binomial, "100000"});
    QVERIFY(w);
    const pravex::design::DesignRow& design = w->Shown()->answer.design;
    QCOMPARE(design.sampleSize, 36314);
    QCOMPARE(design.cutPoint, 771);
    const QLineSeries* hse = w->Chart->CurveSeries(0);
    QVERIFY(hse);
    QCOMPARE(hse->at(hse->count() - 1).x(), 37047.0 + 37047 / 4);
    QVERIFY(hse->count() < 37047 / 10);
    const std::vector<pravex::design::DesignRow>& rows = w->Shown()->rows;
    QCOMPARE(rows.size(), static_cast<std::size_t>(hse->count()));
    bool designDrawn = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(hse->at(static_cast<int>(i)).x(), static_cast<double>(rows[i].sampleSize));
        QCOMPARE(hse->at(static_cast<int>(i)).y(), rows[i].hsens);
        if (i > 0) QVERIFY(rows[i].cutPoint >= rows[i - 1].cutPoint && rows[i].sampleSize > rows[i - 1].sampleSize);
        designDrawn |= rows[i].sampleSize == design.sampleSize && rows[i].hsens == design.hsens;
        // Every point is the table's row: a few checked one by one.
        if (i % 97 != 0) continue;
        const auto p = pravex::design::EvaluateDesign(w->ShownInputs(), rows[i].sampleSize, rows[i].cutPoint);
        QCOMPARE(rows[i].hsens, p.hsens);
        QCOMPARE(rows[i].hspec, p.hspec);
    }
    QVERIFY(designDrawn);
    QCOMPARE(w->Chart->MarkSeries()->at(0), QPointF(36314, design.hsens));
}

void TestDesignWindow::chartSavesAsSvgAndPdf()
{
    DesignWindow* w = Design({});
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The legend's five entries in one row want the window's default width,
    // more than the test platform's screen leaves it when it opens.
    w->resize(DesignWindow::kDefaultWidth, w->height());
    const QString title = QStringLiteral("Herd sensitivity and specificity at the cut-point c(n), sample sizes 1 to 1306");
    const QString svg = TempPath(QStringLiteral("design.svg"));
    AnswerSaveDialog(svg);
    w->SaveChart->click();
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QVERIFY(ReadBytes(svg).contains(title.toUtf8()));
    const QString pdf = TempPath(QStringLiteral("design.pdf"));
    AnswerSaveDialog(pdf);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(ReadBytes(pdf).startsWith("%PDF-"));
    QVERIFY(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages: +1\n"))));
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The PDF's text draws "fi" as one ligature: the title's words without it.
    QVERIFY2(text.contains(QStringLiteral("at the cut-point c(n), sample sizes 1 to 1306")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Design: n = 954, c = 27")), qPrintable(text));
}

void TestDesignWindow::useInReportFillsThePages_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("protocol");
    // pravex-design --model hypergeometric / binomial on the worked example.
    QTest::newRow("hypergeometric") << static_cast<int>(Model::Hypergeometric) << 713 << 20 << 1;
    QTest::newRow("binomial") << static_cast<int>(Model::Binomial) << 1076 << 30 << 0;
}

// The pages hold the design's neighbourhood, and Crunch's report shows the
// design's row with the design's HSp and HSe (the report's own models).
void TestDesignWindow::useInReportFillsThePages()
{
    QFETCH(int, model);
    QFETCH(int, n);
    QFETCH(int, cut);
    QFETCH(int, protocol);
    const Entries e = WithModel(model);
    DesignWindow* w = Design(e);
    QVERIFY(w);
    const pravex::design::DesignRow design = w->Shown()->answer.design;
    QCOMPARE(design.sampleSize, n);
    QCOMPARE(design.cutPoint, cut);
    w->UseInReport->click();
    const pravex::Scenario s = PXIn->CurrentScenario();
    QCOMPARE(s.Sens(), 0.85);
    QCOMPARE(s.Spec(), 0.98);
    QCOMPARE(s.PopSize(), 2000);
    QCOMPARE(s.StartSam(), n - 5);
    QCOMPARE(s.StopSam(), n + 5);
    QCOMPARE(s.StepSam(), 1);
    QCOMPARE(s.StartCut(), cut - 2);
    QCOMPARE(s.StopCut(), cut + 2);
    QCOMPARE(s.Distributions, protocol);
    QCOMPARE(PXIn->TabbedNotebook1->currentIndex(), static_cast<int>(pravex::InputPage::Sampling));
    // The input window shows what Use in report set in its model.
    for (const pravex::FieldSpec& f : pravex::Fields()) QCOMPARE(PXIn->FieldFor(f.id)->EntryText(), s.Text(f.id));
    QCOMPARE(PXIn->Distributions->ItemIndex(), protocol);
    QVERIFY(w->ReportNote->text().startsWith(
        QStringLiteral("The input window now holds sample sizes %1 to %2 and cut-points %3 to %4").arg(n - 5).arg(n + 5).arg(cut - 2).arg(cut + 2)));
    // An edit in the input window makes the note untrue: it goes.
    const QString note = w->ReportNote->text();
    PXIn->Prev5->setText(PXIn->Prev5->text());  // the same text: no edit
    QCOMPARE(w->ReportNote->text(), note);
    PXIn->Distributions->SetItemIndex(1 - protocol);
    QCOMPARE(w->ReportNote->text(), QString());
    PXIn->Distributions->SetItemIndex(protocol);
    w->UseInReport->click();
    QCOMPARE(w->ReportNote->text(), note);
    PXIn->StopCut->setText(QStringLiteral("%1").arg(cut + 1));
    QCOMPARE(w->ReportNote->text(), QString());
    PXIn->StopCut->setText(QStringLiteral("%1").arg(cut + 2));
    QStringList row;
    AnswerNextModal([&row, n, cut](QWidget*) {
        row = ReportRow(cut, n);
        PXout->ResumeClick();
    });
    PXIn->CrunchClick();
    // HSPEC, then HSENS at 0.01, 0.02 (the design prevalence), ...
    QCOMPARE(row.size(), 6);
    QVERIFY2(std::abs(row[0].toDouble() - design.hspec) <= 0.0005 + 1e-9, qPrintable(row.join(' ')));
    QVERIFY2(std::abs(row[2].toDouble() - design.hsens) <= 0.0005 + 1e-9, qPrintable(row.join(' ')));
}

void TestDesignWindow::neighbourhoodKeepsToTheReportsRanges_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("herd");
    QTest::addColumn<double>("sens");
    QTest::addColumn<double>("prevalence");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("sizes");    // start stop step
    QTest::addColumn<QString>("cuts");     // start stop
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("prevalences");
    QTest::addColumn<QString>("note");      // a note that must be there; empty: no note
    const int exact = static_cast<int>(Model::Exact), binomial = static_cast<int>(Model::Binomial);
    const int hyper = static_cast<int>(Model::Hypergeometric);
    QTest::newRow("within the ranges") << hyper << 2000 << 0.85 << 0.02 << 713 << 20 << "708 718 1" << "18 22" << 1
                                       << "0.010 0.020 0.030 0.040 0.050" << "";
    QTest::newRow("small sizes shift up") << binomial << 0 << 0.85 << 0.02 << 3 << 1 << "1 11 1" << "1 5" << 0
                                          << "0.010 0.020 0.030 0.040 0.050" << "";
    QTest::newRow("beyond the herd") << hyper << 100 << 0.85 << 0.02 << 98 << 3 << "90 100 1" << "1 5" << 1
                                     << "0.010 0.020 0.030 0.040 0.050" << "";
    QTest::newRow("exact: the report's model") << exact << 2000 << 0.85 << 0.02 << 954 << 27 << "949 959 1"
                                               << "25 29" << 1 << "0.010 0.020 0.030 0.040 0.050"
                                               << "The report's table uses the hypergeometric model";
    QTest::newRow("herd above the report's") << exact << 20000 << 0.85 << 0.02 << 954 << 27 << "949 959 1"
                                             << "25 29" << 0 << "0.010 0.020 0.030 0.040 0.050"
                                             << "The herd of 20000 animals lies outside the report's range (1 to 10000)";
    QTest::newRow("sample above the report's") << binomial << 0 << 0.85 << 0.02 << 12000 << 40 << "9990 10000 1"
                                               << "38 42" << 0 << "0.010 0.020 0.030 0.040 0.050"
                                               << "The design's sample size 12000 lies outside the report's range";
    QTest::newRow("three decimals") << binomial << 0 << 0.8525 << 0.02 << 50 << 4 << "45 55 1" << "2 6" << 0
                                    << "0.010 0.020 0.030 0.040 0.050"
                                    << "The report reads the test sensitivity to three decimals: 0.85";
    QTest::newRow("prevalence set") << binomial << 0 << 0.85 << 0.2 << 50 << 4 << "45 55 1" << "2 6" << 0
                                    << "0.010 0.020 0.030 0.040 0.200"
                                    << "Prevalence 5 is set to the design prevalence 0.200.";
}

void TestDesignWindow::neighbourhoodKeepsToTheReportsRanges()
{
    QFETCH(int, model);
    QFETCH(int, herd);
    QFETCH(double, sens);
    QFETCH(double, prevalence);
    QFETCH(int, n);
    QFETCH(int, cut);
    QFETCH(QString, sizes);
    QFETCH(QString, cuts);
    QFETCH(int, protocol);
    QFETCH(QString, prevalences);
    QFETCH(QString, note);
    pravex::design::DesignInputs in;
    in.model = static_cast<Model>(model);
    in.herd = herd;
    in.sens = sens;
    in.spec = 0.98;
    in.prevalence = prevalence;
    pravex::design::DesignAnswer answer;
    answer.found = true;
    answer.design = {n, cut, 0.95, 0.95, true};
    const pravex::ReportNeighbourhood near = pravex::NeighbourhoodForReport(in, answer, pravex::Scenario());
    const pravex::Scenario& s = near.scenario;
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(s.StartSam()).arg(s.StopSam()).arg(s.StepSam()), sizes);
    QCOMPARE(QStringLiteral("%1 %2").arg(s.StartCut()).arg(s.StopCut()), cuts);
    QCOMPARE(s.Distributions, protocol);
    QStringList shown;
    for (int k = 1; k <= pravex::kPrevalenceCount; ++k) shown << QString::fromStdString(s.Text(pravex::PrevalenceField(k)));
    QCOMPARE(shown.join(' '), prevalences);
    QVERIFY(pravex::CheckScenario(s).empty());
    QStringList notes;
    for (const std::string& text : near.notes) notes << QString::fromStdString(text);
    if (note.isEmpty())
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
    else
        QVERIFY2(notes.join('\n').contains(note), qPrintable(notes.join('\n')));
}

void TestDesignWindow::sizeIsRemembered()
{
    DesignWindow* w = pravex::ShowDesignWindow(PXIn);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The default size, as far as the screen (the test platform's 800 x 600)
    // has room for it and the frame.
    const QSize room = w->screen()->availableGeometry().size() - (w->frameGeometry().size() - w->size());
    QCOMPARE(w->size(), QSize(DesignWindow::kDefaultWidth, DesignWindow::kDefaultHeight).boundedTo(room));
    w->resize(700, 560);
    w->close();
    QVERIFY(WaitFor([] { return !pravex::FindDesignWindow(PXIn); }));
    pravex::ProgramSettings()->sync();
    const QString file = pravex::ProgramSettings()->fileName();
    QVERIFY2(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(file));
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("DesignWindow/Size")).toSize(), QSize(700, 560));
    QCOMPARE(pravex::ShowDesignWindow(PXIn)->size(), QSize(700, 560));
}

// While the output window is open, a click on the Design window does
// nothing, as on the input window.
void TestDesignWindow::waitsWhileTheOutputWindowIsOpen()
{
    DesignWindow* w = Design({"0.85", "0.98", "2000", "0.02", Model::Hypergeometric, ""});
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    PXIn->StopCut->setText(QStringLiteral("3"));
    bool blocked = false;
    AnswerNextModal([&](QWidget*) {
        const QPoint button = w->UseInReport->mapTo(w, w->UseInReport->rect().center());
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, button);
        pravex::guitest::DeliverPendingEvents();
        blocked = w->ReportNote->text().isEmpty() && PXIn->StopCut->text() == QStringLiteral("3");
        PXout->ResumeClick();
    });
    PXIn->CrunchClick();
    QVERIFY(blocked);
    // With the output window closed, the same click works.
    const QPoint button = w->UseInReport->mapTo(w, w->UseInReport->rect().center());
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, button);
    QVERIFY(WaitFor([w] { return !w->ReportNote->text().isEmpty(); }));
    QCOMPARE(PXIn->StopCut->text(), QStringLiteral("22"));
}

// A search held on its worker by a latch: nothing shows at once; after half
// a second the progress it reports and Cancel; Cancel (and Escape) end it
// with "Cancelled" and no answer; the next edit starts a new search, which
// answers as the command line does. The hold runs on the job's own thread,
// not the window's.
void TestDesignWindow::progressAndCancelWhileTheSearchIsHeld()
{
    struct Latch {
        std::atomic<bool> open{false}, entered{false}, onWindowThread{false};
    };
    const auto latch = std::make_shared<Latch>();
    const auto hold = [latch](const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
        latch->onWindowThread = QThread::currentThread() == qApp->thread();
        latch->entered = true;
        progress(400);
        while (!latch->open && !cancel) QThread::msleep(1);
    };
    DesignWindow* w = Design({});
    QVERIFY(w);
    w->Job()->SetHold(hold);
    for (const bool byEscape : {false, true}) {
        w->Sens->setText(byEscape ? QStringLiteral("0.8") : QStringLiteral("0.9"));
        QVERIFY(w->Job()->Running());
        QVERIFY(w->Progress->isHidden());  // not before half a second
        QVERIFY(w->CancelSearch->isHidden());
        QTRY_VERIFY(latch->entered);
        QTRY_VERIFY(w->Progress->isVisible());
        QTRY_COMPARE(w->Progress->value(), 400);
        QVERIFY(w->CancelSearch->isVisible());
        QVERIFY(!latch->onWindowThread);
        if (byEscape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(w->CancelSearch, Qt::LeftButton);
        QVERIFY(!w->Job()->Running());
        QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
        QVERIFY(w->Progress->isHidden());
        QVERIFY(w->CancelSearch->isHidden());
        QVERIFY(!w->IsComplete());
        latch->entered = false;
    }
    // The next edit: a new search, released at once.
    latch->open = true;
    Entries e;
    e.sens = "0.9";
    w->Sens->setText(QString::fromLatin1(e.sens));
    QVERIFY(w->Job()->Running());
    QVERIFY(WaitComplete(w));
    QVERIFY(w->Progress->isHidden());
    QCOMPARE(w->Status->text(), QString());
    QCOMPARE(w->Answer->text().simplified(), CommandLineWords(e));
}

// A search that fails on the worker (out of memory, injected) ends with
// why on the error line and no answer, never the program.
void TestDesignWindow::failedSearchShowsItsErrorLine()
{
    DesignWindow* w = Design({});
    QVERIFY(w);
    w->Job()->SetHold([](const std::atomic<bool>&, const std::function<void(int)>&) { throw std::bad_alloc(); });
    w->Sens->setText(QStringLiteral("0.8"));
    QTRY_COMPARE_WITH_TIMEOUT(w->Status->text(), QStringLiteral("The design could not be computed: not enough memory"),
                              60000);
    QVERIFY(!w->Job()->Running());
    QVERIFY(!w->IsComplete());
}

PRAVEX_GUI_TEST_MAIN(TestDesignWindow)
#include "test_designwindow.moc"
