// The Survey window: opened from the input window; each mode's answer in
// pravex-survey's words and CSV bytes (the command line run beside it is the
// independent check), the per-herd table of a register; a wrong entry's
// message and no stale answer; the charts against the command line's figures;
// the herd design taken from the Design window; progress and Cancel while a
// run is held.
#include "guitest.h"
#include "toolwindowstest.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QScatterSeries>
#include <QThread>
#include <QCategoryAxis>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "charts/chartview.h"
#include "design/shownvalue.h"
#include "ui/design/designwindow.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"
#include "ui/survey/surveywindow.h"

using namespace pravex;
using namespace pravex::guitest;
using pravex::SurveyHerdTest;
using pravex::SurveyWindow;

namespace {

using Member = NumericField* SurveyWindow::*;
using Entries = std::vector<std::pair<Member, const char*>>;

// Every field's entry: the given ones, the rest empty (the targets' 0.95
// and the typed herd test's kept where not given).
void Enter(SurveyWindow* w, const Entries& entries, SurveyHerdTest test, pravex::design::Model model)
{
    // These fields are emptied first because a test may fill the same window twice, and an
    // optional entry left from the earlier case would turn the next one into another mode. Herds,
    // HerdPrevalence, Sens, Spec and Prevalence are not in this list: unless the entries name
    // them, they keep what the window holds.
    for (Member m : {&SurveyWindow::HerdsSampled, &SurveyWindow::HerdCut, &SurveyWindow::MaxHerds,
                     &SurveyWindow::HerdSize, &SurveyWindow::Sample, &SurveyWindow::CutPoint, &SurveyWindow::CostHerd,
                     &SurveyWindow::CostAnimal})
        (w->*m)->setText(QString());
    // The enum values serve as the boxes' indices, so the items of HerdTestBox and ModelBox must
    // stand in the order of SurveyHerdTest and Model.
    w->HerdTestBox->setCurrentIndex(static_cast<int>(test));
    w->ModelBox->setCurrentIndex(static_cast<int>(model));
    // Entries are typed in order, so the later of two for the same field wins. The wrong-entry
    // test relies on this: it appends Herds 1000 to a case that already holds 5000, and the window
    // ends with 1000.
    for (const auto& [member, text] : entries) (w->*member)->setText(QString::fromLatin1(text));
}

// pravex-survey's standard output with the options, and its exit status.
std::pair<QByteArray, int> RunSurvey(const QStringList& options)
{
    // A tool that cannot start, or is not done after 60 seconds, gives the marker text and -1. The
    // marker then shows up in the failed comparison in place of an answer. Words and Csv below
    // drop the exit status, so a failing tool is noticed there by its output alone.
    QProcess tool;
    tool.start(QStringLiteral(PRAVEX_SURVEY_BINARY), options);
    if (!tool.waitForFinished(60000)) return {"<pravex-survey did not finish>", -1};
    return {tool.readAllStandardOutput(), tool.exitCode()};
}

// The tool's line breaks and runs of spaces become single spaces, so its paragraph can be compared
// with the label's text however the tool wraps it.
QString Words(const QStringList& options) { return QString::fromUtf8(RunSurvey(options).first).simplified(); }
// The options are taken by value because the format is appended to them; the caller's list stays
// fit for a further run.
QByteArray Csv(QStringList options) { return RunSurvey(options << "--format" << "csv").first; }

bool WaitComplete(SurveyWindow* w) { return WaitFor([w] { return w->IsComplete(); }); }

// Answers the file dialog with the file name.
void AnswerFileDialog(const QString& path)
{
    // To be called before the click that opens the dialog, since a modal dialog does not give
    // control back until it is closed. The path is captured by copy because the answer runs after
    // this function has returned.
    AnswerNextModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Qt's own file dialog gives its name field this object name. Any other modal window, or a
        // file dialog without that field, is just closed; no file is then written, and the
        // caller's comparison of bytes fails instead of the test hanging.
        auto* nameField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!nameField) return CloseModal(modal);
        nameField->setText(path);
        // QFileDialog declares accept() protected, while QDialog has it public. The call through
        // the base class is virtual, so the file dialog's own accept() still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// A CSV line's fields, quotes taken off ("a, b" with "" for a quote).
QStringList CsvFields(const QByteArray& line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.last() += QLatin1Char('"');
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            fields << QString();
        } else {
            fields.last() += QLatin1Char(ch);
        }
    }
    return fields;
}

// Four herds from 3 to 800 animals, so the per-herd table has to deal with very small and large
// herds alike; the region column is carried beside the id and the size.
constexpr char kRegister[] =
    "herd_id,herd_size,region\nA1,120,north\nA2,45,north\nB1,800,south\nB2,3,south\n";

using pravex::design::Model;

// One survey stated twice, as window entries and as command line options. The two must be changed
// together, or the comparison sets different surveys against each other.
struct Case {
    Entries entries;
    SurveyHerdTest test;
    Model model;
    QStringList options;  // pravex-survey's for the same survey
    // When set, Survey() writes kRegister to a file, loads it into the window and adds --register
    // with that file's path to the options; the path is not known until the test runs.
    bool registered = false;
    bool charted = true;  // SSe and SSp against m drawn: a herd test was found
};

// The README's examples and the other modes, each in the window's entries
// and pravex-survey's options.
std::vector<std::pair<const char*, Case>> Cases()
{
    using W = SurveyWindow;
    const SurveyHerdTest typed = SurveyHerdTest::Typed, animal = SurveyHerdTest::Animal;
    return {
        {"evaluate, the herd test typed",
         {{{&W::Herds, "1000"}, {&W::HerdPrevalence, "0.02"}, {&W::HerdSens, "0.95"}, {&W::HerdSpec, "0.99"},
           {&W::HerdsSampled, "300"}, {&W::HerdCut, "5"}},
          typed, Model::Exact,
          {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-sens", "0.95", "--herd-spec", "0.99",
           "--herds-sampled", "300", "--herd-cut-point", "5"}}},
        {"design, the herd test from the design finder",
         {{{&W::Herds, "5000"}, {&W::HerdPrevalence, "0.02"}, {&W::HerdSize, "300"}, {&W::Sens, "0.9"},
           {&W::Spec, "0.99"}, {&W::Prevalence, "0.05"}},
          animal, Model::Exact,
          {"--herds", "5000", "--herd-prevalence", "0.02", "--herd-size", "300", "--sens", "0.9", "--spec", "0.99",
           "--prevalence", "0.05"}}},
        {"design, a fixed sample, hypergeometric, at most 1000 herds",
         {{{&W::Herds, "2000"}, {&W::HerdPrevalence, "0.05"}, {&W::HerdSize, "150"}, {&W::Sample, "40"},
           {&W::CutPoint, "2"}, {&W::Sens, "0.9"}, {&W::Spec, "0.99"}, {&W::Prevalence, "0.1"},
           {&W::MaxHerds, "1000"}},
          animal, Model::Hypergeometric,
          {"--herds", "2000", "--herd-prevalence", "0.05", "--herd-size", "150", "--sample", "40", "--cut-point",
           "2", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.1", "--model", "hypergeometric",
           "--max-herds", "1000"}}},
        {"design, nothing meets",
         {{{&W::Herds, "50"}, {&W::HerdPrevalence, "0.02"}, {&W::HerdSens, "0.5"}, {&W::HerdSpec, "0.9"}},
          typed, Model::Exact,
          {"--herds", "50", "--herd-prevalence", "0.02", "--herd-sens", "0.5", "--herd-spec", "0.9"},
          false,
          false}},
        {"evaluate, no herd design reaches the herd targets",
         {{{&W::Herds, "1000"}, {&W::HerdPrevalence, "0.02"}, {&W::HerdSize, "90"}, {&W::Sens, "0.5"},
           {&W::Spec, "0.95"}, {&W::Prevalence, "0.01"}, {&W::HerdsSampled, "100"}, {&W::HerdCut, "2"}},
          animal, Model::Exact,
          {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-size", "90", "--sens", "0.5", "--spec", "0.95",
           "--prevalence", "0.01", "--herds-sampled", "100", "--herd-cut-point", "2"},
          false,
          false}},
        {"least cost",
         {{{&W::Herds, "1000"}, {&W::HerdPrevalence, "0.02"}, {&W::HerdSize, "200"}, {&W::Sens, "0.9"},
           {&W::Spec, "0.99"}, {&W::Prevalence, "0.05"}, {&W::CostHerd, "100"}, {&W::CostAnimal, "2"}},
          animal, Model::Exact,
          {"--herds", "1000", "--herd-prevalence", "0.02", "--herd-size", "200", "--sens", "0.9", "--spec", "0.99",
           "--prevalence", "0.05", "--cost-herd", "100", "--cost-animal", "2"}}},
        {"register",
         {{{&W::HerdPrevalence, "0.2"}, {&W::Sens, "0.9"}, {&W::Spec, "0.99"}, {&W::Prevalence, "0.1"},
           {&W::HerdCut, "1"}},
          animal, Model::Exact,
          {"--herd-prevalence", "0.2", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.1",
           "--herd-cut-point", "1"},
          true,
          false}},
        // pravex-survey refuses --herd-size with --register; the window's
        // field is disabled and its entry not used.
        {"register, a herd size left in its field",
         {{{&W::HerdPrevalence, "0.2"}, {&W::HerdSize, "100"}, {&W::Sens, "0.9"}, {&W::Spec, "0.99"},
           {&W::Prevalence, "0.1"}},
          animal, Model::Exact,
          {"--herd-prevalence", "0.2", "--sens", "0.9", "--spec", "0.99", "--prevalence", "0.1"},
          true,
          false}},
    };
}

}  // namespace

class TestSurveyWindow : public MainWindowsTest {
    Q_OBJECT

protected:
    // The window with the case's entries, once its answer is complete.
    SurveyWindow* Survey(Case& c)
    {
        // A second call within one test gets the window that is already open, which is why what
        // the earlier case left is cleared below.
        SurveyWindow* w = pravex::ShowSurveyWindow(PXIn);
        if (c.registered) {
            const QString path = TempPath(QStringLiteral("herds.csv"));
            WriteBytes(path, kRegister);
            // Failure is told by a null pointer, since QVERIFY returns without a value and cannot
            // be used in a function that returns one. Callers must check the result before using
            // it.
            if (!w->LoadRegister(path)) return nullptr;
            // The case is taken by reference so that the caller's options name the same register
            // file; the caller's later runs of the tool then answer for the same herds.
            c.options << "--register" << path;
        } else {
            // A register loaded for an earlier case would otherwise still stand in for the typed
            // number of herds.
            w->ClearRegisterClick();
        }
        Enter(w, c.entries, c.test, c.model);
        return WaitComplete(w) ? w : nullptr;
    }

private slots:
    void answersAsTheCommandLine_data();
    void answersAsTheCommandLine();
    void wrongEntryShowsItsErrorAndNoStaleAnswer_data();
    void wrongEntryShowsItsErrorAndNoStaleAnswer();
    void leavingAnEmptyCountShowsNoBox();
    void chartsShowTheCommandLinesFigures();
    void evaluatedSurveyMarksItsOwnFigures();
    void costChartLabelsRoundAmountsAndSavesItsTable();
    void surveyChartStaysWhenTheCostTableIsCancelled();
    void savesTheAnswerAndTheHerds();
    void registerFormatToldWhereItIsAskedFor();
    void registerShownAsATableOfItsHerds();
    void herdDesignFromTheDesignWindow();
    void progressAndCancelWhileTheRunIsHeld();
    void registerReadAsTheCommandLineReadsIt();
};

void TestSurveyWindow::answersAsTheCommandLine_data()
{
    // The row carries the case's index rather than the case, which spares registering Case as a
    // type that QTest can store.
    QTest::addColumn<int>("index");
    const auto cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].first) << static_cast<int>(i);
}

// Each mode: the paragraph, Copy and the CSV, and a register's per-herd
// table, as pravex-survey gives them.
void TestSurveyWindow::answersAsTheCommandLine()
{
    QFETCH(int, index);
    Case c = Cases()[static_cast<std::size_t>(index)].second;
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    // A register's words point to where its per-herd table goes: the
    // window's button where the command line names --herds-out.
    QString words = Words(c.options);
    if (c.registered) {
        QVERIFY(!w->HerdSize->isEnabled());  // each herd's size comes from the register
        QVERIFY2(!w->Answer->text().contains(QStringLiteral("in herds of")), qPrintable(w->Answer->text()));
        const QString button = QString(w->SaveHerds->text()).remove(QStringLiteral("..."));
        QCOMPARE(button, QStringLiteral("Save herds as CSV"));
        QVERIFY2(words.contains(QStringLiteral("(see --herds-out)")), qPrintable(words));
        words.replace(QStringLiteral("(see --herds-out)"), QStringLiteral("(see %1)").arg(button));
        QVERIFY(!w->Answer->text().contains(QStringLiteral("--herds-out")));
    }
    QCOMPARE(w->Answer->text(), words);
    QCOMPARE(QByteArray::fromStdString(w->CsvBytes()), Csv(c.options));
    w->CopyClick();
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), Csv(c.options));
    QCOMPARE(w->SaveHerds->isEnabled(), c.registered);
    QCOMPARE(!w->Chart->Data().curves.empty(), c.charted);
    QCOMPARE(w->SaveChart->isEnabled(), c.charted);
    if (c.registered) {
        const QString herds = TempPath(QStringLiteral("plan.csv"));
        RunSurvey(QStringList(c.options) << "--herds-out" << herds);
        QCOMPARE(QByteArray::fromStdString(w->HerdsBytes()), ReadBytes(herds));
        QVERIFY(!w->Herds->isEnabled());  // a register's herds are its own
    }
}

void TestSurveyWindow::wrongEntryShowsItsErrorAndNoStaleAnswer_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("also");  // other fields and their entries ("A=1;B=2"), typed first
    QTest::addColumn<QString>("red");   // the field shown wrong
    QTest::addColumn<QString>("message");
    // The entries' own bounds and those one entry sets another are the survey
    // form's (test_forms); here the rules the window's modes add, and one
    // count beyond another entry's bound.
    QTest::newRow("no herds") << "SurveyHerds" << "" << "" << "SurveyHerds"
                              << "No value entered. Herds H takes a whole number from 1 to 1000000.";
    QTest::newRow("no target") << "TargetSurveySpec" << " " << "" << "TargetSurveySpec"
                               << "No value entered. Target survey specificity takes a number from 0 to 1.";
    QTest::newRow("herds sampled without a cut-point") << "HerdsSampled" << "10" << "" << "HerdCut"
                                                       << "No value entered. Herd cut-point takes a whole number from 1 to 1000001.";
    QTest::newRow("a herd cut-point in the design") << "HerdCut" << "3" << "" << "HerdCut"
                                                    << "Herd cut-point: belongs to herds sampled or a register";
    QTest::newRow("a sample larger than the herd") << "SurveySample" << "201" << "SurveyCutPoint=2" << "SurveySample"
                                                   << "Value is not within required range. Sample size takes a whole number from 1 to 200 (the herd size).";
    QTest::newRow("a sample without a cut-point") << "SurveySample" << "20" << "" << "SurveyCutPoint"
                                                  << "No value entered. Cut-point takes a whole number from 1 to 1000001.";
    QTest::newRow("a cut-point without a sample") << "SurveyCutPoint" << "2" << "" << "SurveyCutPoint"
                                                  << "Cut-point: needs the sample";
    QTest::newRow("no herd for the exact model") << "SurveyHerdSize" << "" << "" << "SurveyHerdSize"
                                                 << "No value entered. Herd size takes a whole number from 1 to 1000000.";
    QTest::newRow("test sensitivity not a number") << "SurveySens" << "0.9-" << "" << "SurveySens"
                                                   << "Value is not valid for this field type. Test sensitivity takes a number from 0 to 1.";
    // The command line refuses --max-herds with --herds-sampled; the window
    // once took it silently.
    QTest::newRow("the largest number of herds in an evaluation")
        << "MaxHerds" << "50" << "HerdsSampled=10;HerdCut=2" << "MaxHerds"
        << "Largest number of herds: belongs to the design and least cost (not herds sampled)";
    QTest::newRow("a cost with a fixed sample") << "CostHerd" << "10" << "SurveySample=20;SurveyCutPoint=2" << "CostHerd"
                                                << "Cost per herd: belongs to least cost (the animal test without a sample)";
}

// A wrong entry: its field red, the message naming it and what it takes, no
// answer (never one for entries read as 0); mended, the answer comes back.
void TestSurveyWindow::wrongEntryShowsItsErrorAndNoStaleAnswer()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, also);
    QFETCH(QString, red);
    QFETCH(QString, message);
    // The pairs added below override the case's 5000 herds and herd size 300. c.options no longer
    // matches the window then, which is why the last comparison spells out its options.
    Case c = Cases()[1].second;  // the design from the animal test, herd 200 below
    c.entries.push_back({&SurveyWindow::Herds, "1000"});
    c.entries.push_back({&SurveyWindow::HerdSize, "200"});
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    auto* entry = w->findChild<NumericField*>(field);
    auto* shown = w->findChild<NumericField*>(red);
    QVERIFY(entry && shown);
    std::vector<NumericField*> others;
    // "SurveySample=20;SurveyCutPoint=2" gives two fields, each split at its equals sign into
    // object name and text. An empty string gives no part at all, so the loop is skipped.
    for (const QString& typed : also.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        others.push_back(w->findChild<NumericField*>(typed.section(QLatin1Char('='), 0, 0)));
        QVERIFY(others.back());
        others.back()->setText(typed.section(QLatin1Char('='), 1));
    }
    // Read before the wrong text goes in, so that the very same entry can be put back afterwards.
    const QString before = entry->text();
    entry->setText(text);
    // Checked without waiting: the message, the emptied answer and the disabled Copy must all be
    // in place when setText returns, so that no old answer is seen beside a new entry.
    QCOMPARE(w->Status->text(), message);
    QVERIFY(!w->Shown());
    QVERIFY(w->Answer->text().isEmpty());
    QVERIFY(!w->Copy->isEnabled());
    QVERIFY(!w->Job()->Running());
    QVERIFY(shown->InError());
    // The companions go back to empty, as Enter() left them. Between these steps the entries may
    // still be wrong, so the answer is awaited after the last one.
    entry->setText(before);
    for (NumericField* other : others) other->setText(QString());
    QVERIFY(WaitComplete(w));
    QVERIFY(!shown->InError());
    QCOMPARE(w->Answer->text(), Words({"--herds", "1000", "--herd-prevalence", "0.02", "--herd-size", "200", "--sens",
                                       "0.9", "--spec", "0.99", "--prevalence", "0.05"}));
}

// The optional counts left empty (herds sampled, the largest number, the
// sample) are not 0 to the entry fields: leaving them shows no box (the
// watchdog fails the test on one) and the answer stays.
void TestSurveyWindow::leavingAnEmptyCountShowsNoBox()
{
    Case c = Cases()[1].second;
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    for (NumericField* field : {w->HerdsSampled, w->HerdCut, w->MaxHerds, w->Sample, w->CutPoint}) {
        // A field on a hidden tab page cannot take the focus, so its page is brought to the front
        // first.
        w->FieldPages->setCurrentWidget(field->parentWidget());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Tab moves the focus on, as a user would, and so runs the check a field makes when it is
        // left; setText alone would not reach it.
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(!field->hasFocus());
        // A box or an error that leaving the field has merely queued gets its chance to appear
        // before the check.
        DeliverPendingEvents();
        QVERIFY(!field->InError());
    }
    QVERIFY(w->IsComplete());
    QCOMPARE(w->Answer->text(), Words(c.options));
}

// SSe and SSp against m with the targets and the design marked, the marked
// point the command line's survey; for least cost the cost against n, each
// point pravex-survey --table's row.
void TestSurveyWindow::chartsShowTheCommandLinesFigures()
{
    // This case sets no largest number of herds, so its 5000 herds are the cap on the chart's
    // length below. A size of 400 in column 6 would end the curve at 500; 4400 would give 5500,
    // cut to 5000.
    Case design = Cases()[1].second;
    SurveyWindow* w = Survey(design);
    QVERIFY(w);
    const pravex::ChartData& chart = w->Chart->Data();
    QCOMPARE(chart.curves.size(), std::size_t{2});
    QCOMPARE(chart.targets.size(), std::size_t{2});
    QVERIFY(chart.mark);
    // herds,infected_herds,herds_sampled,herd_cut_point,survey_sensitivity,...
    const QList<QByteArray> row = Csv(design.options).split('\n').at(1).split(',');
    // Columns count from 0 in the header above: 2 is the number of herds sampled, the point's
    // place across, and 4 is the survey sensitivity, its height.
    QCOMPARE(chart.mark->point.x(), row.at(2).toDouble());
    QCOMPARE(chart.mark->point.y(), row.at(4).toDouble());
    // The chart runs a quarter beyond the size from which all larger meet.
    QCOMPARE(chart.curves[0].points.back().x(), std::min(5000.0, row.at(6).toDouble() * 5 / 4));
    // The mark sits on the sensitivity curve, so the specificity is looked up on the second curve
    // at the same number of herds. Whole numbers are exact as doubles, so plain equality finds the
    // point.
    const auto at = std::find_if(chart.curves[1].points.begin(), chart.curves[1].points.end(),
                                 [&](const QPointF& p) { return p.x() == row.at(2).toDouble(); });
    // Must come before the next line, which would otherwise read past the last point.
    QVERIFY(at != chart.curves[1].points.end());
    QCOMPARE(at->y(), row.at(5).toDouble());
    QVERIFY(w->CostChart->Data().curves.empty());

    Case cost = Cases()[5].second;
    // This fills the window that w already points to, so its cost chart can be read through w.
    QVERIFY(Survey(cost));
    const pravex::ChartData& costs = w->CostChart->Data();
    QCOMPARE(costs.curves.size(), std::size_t{1});
    QList<QByteArray> table = Csv(QStringList(cost.options) << "--table").split('\n');
    table.removeFirst();
    QList<QPointF> expected;
    for (const QByteArray& line : table) {
        const QList<QByteArray> f = line.split(',');
        // A row without a cost in its last column has no point on the curve. The test for seven
        // columns also drops the empty piece that split() leaves after the final line break.
        if (f.size() == 7 && !f.at(6).isEmpty()) expected.append(QPointF(f.at(0).toDouble(), f.at(6).toDouble()));
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(costs.curves[0].points, expected);
    const QList<QByteArray> best = Csv(cost.options).split('\n').at(1).split(',');
    QVERIFY(costs.mark);
    // The marked point is the least-cost answer itself, taken from a run without --table: column 7
    // across and column 11 for the cost.
    QCOMPARE(costs.mark->point, QPointF(best.at(7).toDouble(), best.at(11).toDouble()));
}

// An evaluated survey's k is the user's, not k(m): its mark is at its own
// SSe and SSp (pravex-survey's figures), and the legend says what the
// curves are.
void TestSurveyWindow::evaluatedSurveyMarksItsOwnFigures()
{
    Case c = Cases()[0].second;  // m = 300, k = 5
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    const pravex::ChartData& chart = w->Chart->Data();
    QVERIFY(chart.mark);
    // herds,infected_herds,herds_sampled,herd_cut_point,survey_sensitivity,survey_specificity,...
    const QList<QByteArray> row = Csv(c.options).split('\n').at(1).split(',');
    QCOMPARE(chart.mark->point, QPointF(300, row.at(4).toDouble()));
    QCOMPARE(chart.mark->morePoints, QList<QPointF>{QPointF(300, row.at(5).toDouble())});
    QCOMPARE(w->Chart->MarkSeries()->points(), QList<QPointF>({chart.mark->point, chart.mark->morePoints[0]}));
    // The survey's SSp (0.8161 at k = 5) is not the curve's at m = 300.
    const auto at = std::find_if(chart.curves[1].points.begin(), chart.curves[1].points.end(),
                                 [](const QPointF& p) { return p.x() == 300; });
    QVERIFY(at != chart.curves[1].points.end());
    QVERIFY(at->y() != row.at(5).toDouble());
    const QStringList legend = w->Chart->LegendLabels();
    QVERIFY(legend.contains(QStringLiteral("Survey evaluated: m = 300, k = 5 (its SSe and SSp)")));
    QCOMPARE(legend.last(), QStringLiteral("Curves at k(m), the smallest cut-point meeting the specificity target"));
}

// The cost axis labels whole amounts with their thousands separated, at
// round steps up past the dearest point; Save cost table as CSV writes
// pravex-survey --table --format csv's bytes.
void TestSurveyWindow::costChartLabelsRoundAmountsAndSavesItsTable()
{
    Case c = Cases()[5].second;
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    auto* axis = qobject_cast<QCategoryAxis*>(w->CostChart->AxisY());
    QVERIFY(axis);
    const QStringList labels = axis->categoriesLabels();
    QVERIFY(labels.size() >= 3);
    const QRegularExpression grouped(QStringLiteral("^(0|[1-9][0-9]{0,2}(,[0-9]{3})*)$"));
    double dearest = 0;
    for (const QPointF& p : w->CostChart->Data().curves[0].points) dearest = std::max(dearest, p.y());
    const double step = axis->endValue(labels[1]) - axis->endValue(labels[0]);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QVERIFY2(grouped.match(labels[i]).hasMatch(), qPrintable(labels[i]));
        const double value = QString(labels[i]).remove(QLatin1Char(',')).toDouble();
        QCOMPARE(axis->endValue(labels[i]), value);
        QCOMPARE(value, static_cast<double>(i) * step);
    }
    // A step of 1, 2 or 5 times a power of ten.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY(mantissa == 1 || mantissa == 2 || mantissa == 5);
    QVERIFY(axis->max() >= dearest);
    QCOMPARE(axis->max(), axis->endValue(labels.last()));
    QVERIFY(w->SaveCostTable->isEnabled());
    const QString path = TempPath(QStringLiteral("table.csv"));
    AnswerFileDialog(path);
    w->SaveCostTableClick();
    QCOMPARE(ReadBytes(path), Csv(QStringList(c.options) << "--table"));
    // Not least cost: nothing to save.
    Case design = Cases()[1].second;
    QVERIFY(Survey(design));
    QVERIFY(!w->SaveCostTable->isEnabled());
    QVERIFY(w->CostTableBytes().empty());
}

// Least cost held by a latch while it seeks the cost for each n: the
// Survey chart, which needs none of it, shows; Cancel keeps it (and it can
// be saved) while the Cost chart and its table stay empty.
void TestSurveyWindow::surveyChartStaysWhenTheCostTableIsCancelled()
{
    struct Latch {
        std::atomic<bool> open{false}, entered{false};
    };
    const auto latch = std::make_shared<Latch>();
    SurveyWindow* w = pravex::ShowSurveyWindow(PXIn);
    w->ClearRegisterClick();
    w->Job()->SetTableHold([latch](const std::atomic<bool>& cancel, const std::function<void(int)>&) {
        latch->entered = true;
        while (!latch->open && !cancel) QThread::msleep(1);
    });
    Case c = Cases()[5].second;
    Enter(w, c.entries, c.test, c.model);
    // Only the run of these entries hands anything on.
    QVERIFY(WaitFor([w] { return w->Shown() && !w->Chart->Data().curves.empty(); }));
    QVERIFY(latch->entered);
    QVERIFY(w->Job()->Running());
    QVERIFY(!w->IsComplete());
    QCOMPARE(w->Answer->text(), Words(c.options));
    w->CancelSearchClick();
    QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
    DeliverPendingEvents();
    QCOMPARE(w->Chart->Data().curves.size(), std::size_t{2});
    QVERIFY(w->Chart->Data().mark);
    QVERIFY(w->CostChart->Data().curves.empty());
    QVERIFY(!w->SaveCostTable->isEnabled());
    w->Charts->setCurrentIndex(0);
    QVERIFY(w->SaveChart->isEnabled());
    w->Charts->setCurrentIndex(1);
    QVERIFY(!w->SaveChart->isEnabled());
    latch->open = true;
}

// Save as CSV and Save herds as CSV through their dialogs: the command
// line's bytes.
void TestSurveyWindow::savesTheAnswerAndTheHerds()
{
    // The register case, as it is the one in which Save herds is enabled.
    Case c = Cases()[6].second;
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    const QString answer = TempPath(QStringLiteral("answer.csv")), herds = TempPath(QStringLiteral("herds-out.csv"));
    // Each answer serves one dialog, so it is set up anew just before the click that needs it.
    AnswerFileDialog(answer);
    w->SaveCsvClick();
    AnswerFileDialog(herds);
    w->SaveHerdsClick();
    const QString expected = TempPath(QStringLiteral("expected.csv"));
    // This one run prints the expected answer and also writes the expected herds file, so it has
    // to come before the line that reads that file.
    QCOMPARE(ReadBytes(answer), Csv(QStringList(c.options) << "--herds-out" << expected));
    QCOMPARE(ReadBytes(herds), ReadBytes(expected));
}

// The register page and the Register... dialog say what the file holds.
void TestSurveyWindow::registerFormatToldWhereItIsAskedFor()
{
    const QString format = QStringLiteral("a CSV with a herd_size column; herd_id and other columns optional");
    SurveyWindow* w = pravex::ShowSurveyWindow(PXIn);
    QVERIFY(w->RegisterFormat->text().contains(format));
    QCOMPARE(w->RegisterFormat->parentWidget(), w->ChooseRegister->parentWidget());
    const QString path = TempPath(QStringLiteral("herds.csv"));
    WriteBytes(path, kRegister);
    auto told = std::make_shared<QString>();
    AnswerNextModal([path, told](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return CloseModal(modal);
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("RegisterFormat"))) *told = label->text();
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameField) return CloseModal(modal);
        nameField->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    w->ChooseRegisterClick();
    QVERIFY2(told->contains(format), qPrintable(*told));
    QVERIFY(w->RegisterName->text().startsWith(QStringLiteral("herds.csv")));
}

// A loaded register shows as a table of its herds: the id and size at once,
// and with the answer the design each gets and its note, as --herds-out
// writes them (the probabilities cut to four decimals, as the words show
// them); No register empties it.
void TestSurveyWindow::registerShownAsATableOfItsHerds()
{
    Case c = Cases()[6].second;
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    QCOMPARE(w->Charts->currentWidget(), static_cast<QWidget*>(w->HerdsTable));
    const QAbstractItemModel* model = w->HerdsTable->model();
    const QString herds = TempPath(QStringLiteral("plan.csv"));
    RunSurvey(QStringList(c.options) << "--herds-out" << herds);
    QList<QByteArray> lines = ReadBytes(herds).split('\n');
    lines.removeFirst();  // herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note,region
    lines.removeAll(QByteArray());
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 7);
    const QStringList headers{"Herd id", "Herd size", "Sample size", "Cut-point", "Herd sensitivity",
                              "Herd specificity", "Note"};
    for (int col = 0; col < 7; ++col) QCOMPARE(model->headerData(col, Qt::Horizontal).toString(), headers[col]);
    bool noted = false;
    for (int row = 0; row < 4; ++row) {
        const QStringList f = CsvFields(lines[row]);
        QCOMPARE(f.size(), 8);
        const auto cell = [&](int col) { return model->index(row, col).data().toString(); };
        for (int col : {0, 1, 2, 3}) QCOMPARE(cell(col), f[col]);
        for (int col : {4, 5})
            QCOMPARE(cell(col), QString::fromStdString(pravex::design::CutProbability(f[col].toDouble())));
        QCOMPARE(cell(6), f[6]);
        noted = noted || !f[6].isEmpty();
    }
    QVERIFY(noted);  // the herd of 3 cannot reach the herd targets
    // An entry made wrong: the designs go, the herds stay.
    w->HerdPrevalence->setText(QStringLiteral("0"));
    QCOMPARE(model->rowCount(), 4);
    QVERIFY(model->index(0, 2).data().toString().isEmpty());
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A1"));
    w->ClearRegisterClick();
    QCOMPARE(model->rowCount(), 0);
}

// The Design window's design becomes the herd test: its model, test, herd,
// prevalence and (n, c); without one (none yet, or the window closed), the
// window says so.
void TestSurveyWindow::herdDesignFromTheDesignWindow()
{
    SurveyWindow* w = pravex::ShowSurveyWindow(PXIn);
    w->FromDesignClick();
    QVERIFY(w->Status->text().startsWith(QStringLiteral("The Design window shows no design")));
    pravex::DesignWindow* d = pravex::ShowDesignWindow(PXIn);
    d->Sens->setText(QStringLiteral("0.85"));
    d->Spec->setText(QStringLiteral("0.98"));
    d->Herd->setText(QStringLiteral("2000"));
    d->Prevalence->setText(QStringLiteral("0.02"));
    d->ModelBox->setCurrentIndex(static_cast<int>(Model::Hypergeometric));
    QVERIFY(WaitFor([d] { return d->IsComplete(); }));
    w->Herds->setText(QStringLiteral("800"));
    w->HerdPrevalence->setText(QStringLiteral("0.05"));
    w->FromDesignClick();
    QVERIFY(WaitComplete(w));
    // pravex-design gives 713 animals at cut-point 20 for this herd.
    QCOMPARE(w->Sample->text().trimmed(), QStringLiteral("713"));
    QCOMPARE(w->CutPoint->text().trimmed(), QStringLiteral("20"));
    QCOMPARE(w->ModelBox->currentIndex(), static_cast<int>(Model::Hypergeometric));
    const QStringList options{"--herds", "800", "--herd-prevalence", "0.05", "--herd-size", "2000", "--sens", "0.85",
                              "--spec", "0.98", "--prevalence", "0.02", "--model", "hypergeometric", "--sample",
                              "713", "--cut-point", "20"};
    QCOMPARE(w->Answer->text(), Words(options));
    // A closed Design window shows no design: its last one is not taken.
    d->close();
    QVERIFY(WaitFor([] { return !pravex::FindDesignWindow(PXIn); }));
    w->FromDesignClick();
    QVERIFY(w->Status->text().startsWith(QStringLiteral("The Design window shows no design")));
}

// A run held on its worker by a latch: no progress at once, then after half
// a second its progress and Cancel; Cancel and Escape end it with
// "Cancelled" and no answer; the next edit starts anew and answers.
void TestSurveyWindow::progressAndCancelWhileTheRunIsHeld()
{
    // The flags are atomic because the worker and the window's thread both use them while the run
    // is held.
    struct Latch {
        std::atomic<bool> open{false}, entered{false}, onWindowThread{false};
    };
    // Shared with the hold function, which the window's job keeps. A failed check leaves this
    // function early, and the worker may then still be reading the latch.
    const auto latch = std::make_shared<Latch>();
    Case c = Cases()[0].second;
    // The first answer is completed before the hold is set, so the latch catches just the runs
    // started by the edits below.
    SurveyWindow* w = Survey(c);
    QVERIFY(w);
    w->Job()->SetHold([latch](const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
        // The worker merely records its thread; the check is made in the test's own thread.
        latch->onWindowThread = QThread::currentThread() == qApp->thread();
        latch->entered = true;
        progress(300);
        while (!latch->open && !cancel) QThread::msleep(1);
    });
    // The first round enters 7 and clicks Cancel, the second enters 6 and presses Escape. Both
    // differ from the field's previous text, 5 and then 7, so each edit starts a run.
    for (const bool byEscape : {false, true}) {
        w->HerdCut->setText(byEscape ? QStringLiteral("6") : QStringLiteral("7"));
        QVERIFY(w->Job()->Running());
        // No events are handled between the edit and these two checks, so the half-second delay
        // cannot have run out, however slow the machine is.
        QVERIFY(w->Progress->isHidden());
        QVERIFY(w->CancelSearch->isHidden());
        QTRY_VERIFY(latch->entered);
        QTRY_VERIFY(w->Progress->isVisible());
        QTRY_COMPARE(w->Progress->value(), 300);
        QVERIFY(w->CancelSearch->isVisible());
        QVERIFY(!latch->onWindowThread);
        if (byEscape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(w->CancelSearch, Qt::LeftButton);
        // Not awaited: cancelling must count as ended for the window at once, even if the worker
        // needs another moment to see the flag and leave its loop.
        QVERIFY(!w->Job()->Running());
        QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
        QVERIFY(w->Progress->isHidden());
        QVERIFY(!w->Shown());
        // Reset so that the next round waits for its own run to reach the hold instead of passing
        // on this round's flag.
        latch->entered = false;
    }
    // Opened before the edit, so the hold function still runs but lets the search through. The
    // cut-point 5 is the case's own, which makes c.options the right comparison again.
    latch->open = true;
    w->HerdCut->setText(QStringLiteral("5"));
    QVERIFY(w->Job()->Running());
    QVERIFY(WaitComplete(w));
    QCOMPARE(w->Answer->text(), Words(c.options));
}

// The register is read by pravex-survey's reader: a spreadsheet's
// byte-order mark is skipped, a folder refused before it is read, an odd
// byte shown in the message; a refused file leaves the register as it was.
// A FIFO is refused, not waited on: the window must not hang on its writer.
void TestSurveyWindow::registerReadAsTheCommandLineReadsIt()
{
    SurveyWindow* w = pravex::ShowSurveyWindow(PXIn);
    const QString marked = TempPath(QStringLiteral("marked.csv"));
    WriteBytes(marked, "\xEF\xBB\xBFherd_size,herd_id\r\n120,A\r\n40,B\r\n");
    QVERIFY(w->LoadRegister(marked));
    QCOMPARE(w->RegisterName->text(), QStringLiteral("marked.csv (2 herds)"));
    QVERIFY(QDir(TempDir().path()).mkdir(QStringLiteral("folder")));
    const QString nul = TempPath(QStringLiteral("nul.csv"));
    WriteBytes(nul, QByteArray("herd_size\n1\0" "2\n", 14));
    const QString fifo = TempPath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const struct {
        QString path, why;
    } refused[] = {
        {TempPath(QStringLiteral("folder")), QStringLiteral("File access denied: it is a directory, not a regular file")},
        {nul, QStringLiteral("line 2: herd_size \"1\\02\" is not a whole number")},
        {fifo, QStringLiteral("File access denied: it is a FIFO, not a regular file")},
    };
    for (const auto& r : refused) {
        QVERIFY(!w->LoadRegister(r.path));
        QCOMPARE(w->Status->text(), QStringLiteral("The register %1 could not be read: %2").arg(r.path, r.why));
        QCOMPARE(w->RegisterName->text(), QStringLiteral("marked.csv (2 herds)"));
    }
}

PRAVEX_GUI_TEST_MAIN(TestSurveyWindow)
#include "test_surveywindow.moc"
