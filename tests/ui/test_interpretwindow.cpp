// The Interpret window: opened from the input window, the answer as the
// entries are typed in pravex-interpret's words, Copy and Save as CSV giving
// its CSV bytes, a wrong entry's message and no stale answer, the newest
// entries winning, and the chart of P(R <= x | infected at p).
#include "guitest.h"
#include "toolwindowstest.h"
#include "numberfields/decimals.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <new>

#include "charts/chartview.h"
#include "probability/infectedcount.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"

using namespace pravex;
using namespace pravex::guitest;
using pravex::InterpretWindow;
using pravex::design::Model;

namespace {

// The worked example of the README: a herd of 2000, 1 reactor in 150.
struct Entries {
    const char* herd = "2000";
    const char* sample = "150";
    const char* reactors = "1";
    const char* sens = "0.85";
    const char* spec = "0.98";
    const char* prevalence = "0.02";
    const char* prior = "0.5";
    Model model = Model::Exact;
};

void Enter(InterpretWindow* w, const Entries& e)
{
    w->ModelBox->setCurrentIndex(static_cast<int>(e.model));
    w->Herd->setText(QString::fromLatin1(e.herd));
    w->Sample->setText(QString::fromLatin1(e.sample));
    w->Reactors->setText(QString::fromLatin1(e.reactors));
    w->Sens->setText(QString::fromLatin1(e.sens));
    w->Spec->setText(QString::fromLatin1(e.spec));
    w->Prevalence->setText(QString::fromLatin1(e.prevalence));
    w->PriorFree->setText(QString::fromLatin1(e.prior));
}

QStringList Options(const Entries& e)
{
    return {"--model", QString::fromLatin1(pravex::design::ModelName(e.model)), "--herd", QString::fromLatin1(e.herd),
            "--sample", QString::fromLatin1(e.sample), "--reactors", QString::fromLatin1(e.reactors), "--sens",
            QString::fromLatin1(e.sens), "--spec", QString::fromLatin1(e.spec), "--prevalence",
            QString::fromLatin1(e.prevalence), "--prior-free", QString::fromLatin1(e.prior)};
}

QByteArray Tool(QStringList options)
{
    QProcess tool;
    tool.start(QStringLiteral(PRAVEX_INTERPRET_BINARY), options);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return "<pravex-interpret failed>";
    return tool.readAllStandardOutput();
}

// An answer on show for exactly these entries.
bool WaitAnswered(InterpretWindow* w, const Entries& e)
{
    return WaitFor([w, e] { return w->Shown() && w->Shown()->inputs.prevalenceText == e.prevalence; }, 60000);
}

}  // namespace

class TestInterpretWindow : public MainWindowsTest {
    Q_OBJECT

private slots:
    void startsFromItsDefaults();
    void answerCopyAndSaveAreTheCommandLines();
    void wrongEntryShowsItsErrorAndNoAnswer_data();
    void wrongEntryShowsItsErrorAndNoAnswer();
    void newestEntriesWin();
    void chartFallsThroughAlphaAtTheFreedomPrevalence();
    void legendShowsTheParagraphsFreedomPrevalence_data();
    void legendShowsTheParagraphsFreedomPrevalence();
    void roundsGiveTheCommandLinesTable();
    void failedRunShowsItsErrorLine();
    void roundsTableFitsItsTextsAndKeepsItsButtons();
    void wrongRoundsRefuseCopyAndSave_data();
    void wrongRoundsRefuseCopyAndSave();
    void impossibleRoundShowsTheCommandLinesNote();
    void noFreedomMarkWhereTheWordsGiveNone();
};

// Alpha and the model start from their defaults (the opening from the Tools
// menu and the fields from the input window are the Tools windows' table).
void TestInterpretWindow::startsFromItsDefaults()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->Alpha->text(), QStringLiteral("0.05"));
    QCOMPARE(w->ModelBox->currentText(), QStringLiteral("exact"));
}

void TestInterpretWindow::answerCopyAndSaveAreTheCommandLines()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    QCOMPARE(w->Answer->text().simplified(), QString::fromUtf8(Tool(Options(e))).simplified());
    QVERIFY(w->Answer->text().contains(QStringLiteral("the probability that the herd is free is 0.8928")));
    const QByteArray csv = Tool(Options(e) << "--format" << "csv");
    QVERIFY(w->Copy->isEnabled());
    w->Copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), csv);
    QTemporaryDir dir;
    QVERIFY(w->SaveCsvTo(dir.filePath(QStringLiteral("answer.csv"))));
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("answer.csv"))), csv);
    // Another model, the same words as the command line's.
    e.model = Model::Hypergeometric;
    w->ModelBox->setCurrentIndex(static_cast<int>(e.model));
    QVERIFY(WaitFor([w] { return w->Shown() && w->Shown()->inputs.model == Model::Hypergeometric; }, 60000));
    QCOMPARE(w->Answer->text().simplified(), QString::fromUtf8(Tool(Options(e))).simplified());
}

void TestInterpretWindow::wrongEntryShowsItsErrorAndNoAnswer_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The verdicts and their wordings are the interpretation form's
    // (test_forms): here one empty entry and one beyond another's bound.
    QTest::newRow("empty sample") << "Sample" << ""
                                  << "No value entered. Sample size takes a whole number from 1 to 2000 (the herd size).";
    QTest::newRow("reactors above n")
        << "Reactors" << "151"
        << "Value is not within required range. Reactors takes a whole number from 0 to 150 (the sample size).";
}

// A wrong entry turns red, names itself and its range, and no answer shows
// (an empty field is never read as 0).
void TestInterpretWindow::wrongEntryShowsItsErrorAndNoAnswer()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    auto* entry = w->findChild<NumericField*>(QStringLiteral("Interpret") + field);
    QVERIFY(entry);
    entry->setText(text);
    QCOMPARE(w->Status->text(), message);
    QVERIFY(entry->InError());
    QVERIFY(!w->Shown());
    QVERIFY(w->Answer->text().isEmpty());
    QVERIFY(!w->Copy->isEnabled());
    QTest::qWait(100);  // a run under way when the entry went wrong stays unseen
    QVERIFY(!w->Shown());
}

// Entries typed while a run is under way: the answer on show is the last
// one's, never an earlier one's.
void TestInterpretWindow::newestEntriesWin()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    // Every answer shown from here on: the entries all change before the
    // event loop runs again, so none may be an earlier entry's.
    QStringList shown;
    QObject::connect(w, &InterpretWindow::Answered,
                     [&] { shown << QString::fromStdString(w->Shown()->inputs.prevalenceText); });
    Entries e;
    Enter(w, e);
    for (const char* p : {"0.03", "0.04", "0.05"}) w->Prevalence->setText(QString::fromLatin1(p));
    e.prevalence = "0.05";
    QVERIFY(WaitAnswered(w, e));
    QTest::qWait(100);
    QCOMPARE(shown, QStringList{QStringLiteral("0.05")});
    QCOMPARE(w->Shown()->inputs.prevalenceText, std::string("0.05"));
    QCOMPARE(w->Answer->text().simplified(), QString::fromUtf8(Tool(Options(e))).simplified());
}

void TestInterpretWindow::chartFallsThroughAlphaAtTheFreedomPrevalence()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    const pravex::ChartData& chart = w->Chart->Data();
    QCOMPARE(chart.curves.size(), std::size_t{1});
    const QList<QPointF>& points = chart.curves[0].points;
    QVERIFY(points.size() >= 20);
    for (qsizetype i = 1; i < points.size(); ++i) QVERIFY(points[i].y() <= points[i - 1].y());
    QCOMPARE(chart.targets.size(), std::size_t{1});
    QCOMPARE(chart.targets[0].y, 0.05);
    QVERIFY(chart.mark);
    const double f = *w->Shown()->answer.freedomFromPrevalence;
    QCOMPARE(chart.mark->point.x(), f);
    QVERIFY(chart.mark->point.y() <= 0.05);
    // The points on either side of f lie on either side of alpha.
    for (const QPointF& p : points) QCOMPARE(p.y() <= 0.05, p.x() >= f);
}

void TestInterpretWindow::legendShowsTheParagraphsFreedomPrevalence_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("herd");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("reactors");
    QTest::addColumn<QString>("shown");
    // Binomial, Se 0.9, Sp 0.99: P(R = 0) = (1 - AP)^100 is 0.0500219 at
    // p = 0.02192 (above alpha) and 0.0499760 at 0.02193, in exact rationals;
    // the freedom prevalence 0.021924775 rounds to the first, wrongly.
    QTest::newRow("binomial, 0 in 100") << static_cast<int>(Model::Binomial) << "" << "100" << "0" << "0.02193";
    // Freedom prevalence 0.215713 (pravex-interpret --format csv).
    QTest::newRow("hypergeometric, 20000 in 100000 of a million")
        << static_cast<int>(Model::Hypergeometric) << "1000000" << "100000" << "20000" << "0.2158";
}

// The marked freedom prevalence reads as the paragraph's, rounded up: the
// herd is shown free at the value the legend gives.
void TestInterpretWindow::legendShowsTheParagraphsFreedomPrevalence()
{
    QFETCH(int, model);
    QFETCH(QString, herd);
    QFETCH(QString, sample);
    QFETCH(QString, reactors);
    QFETCH(QString, shown);
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    e.model = static_cast<Model>(model);
    const QByteArray herdText = herd.toLatin1(), sampleText = sample.toLatin1(), reactorsText = reactors.toLatin1();
    e.herd = herdText.constData();
    e.sample = sampleText.constData();
    e.reactors = reactorsText.constData();
    e.sens = "0.9";
    e.spec = "0.99";
    e.prevalence = "0.5";
    e.prior = "";
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    QVERIFY(w->Chart->Data().mark);
    QCOMPARE(w->Chart->Data().mark->label, QStringLiteral("Shown free from p = ") + shown);
    QVERIFY2(w->Answer->text().simplified().contains(QStringLiteral("every design prevalence from ") + shown + "."),
             qPrintable(w->Answer->text()));
    QVERIFY(w->Chart->LegendLabels().contains(QStringLiteral("Shown free from p = ") + shown));
}

// The rounds typed into the table: the computed columns and the CSV are
// pravex-interpret's with --rounds; a wrong cell is named and no table is
// given; without a prior the rounds say what they need.
void TestInterpretWindow::roundsGiveTheCommandLinesTable()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    w->Introduction->setText(QStringLiteral("0.02"));
    w->AddRoundClick();  // the reading on show
    w->AddRoundClick();
    w->RoundsTable->item(1, 0)->setText(QStringLiteral("0.9"));
    w->RoundsTable->item(1, 1)->setText(QStringLiteral(" 0.99"));
    QCOMPARE(w->RoundRows().size(), std::size_t{2});
    QCOMPARE(w->RoundRows()[0].herdSensitivity, w->Shown()->answer.herdSensitivity);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rounds.csv"));
    WriteBytes(file, "herd_sensitivity,herd_specificity\n" +
                         QByteArray::fromStdString(pravex::ShortestDecimal(w->Shown()->answer.herdSensitivity)) + "," +
                         QByteArray::fromStdString(pravex::ShortestDecimal(w->Shown()->answer.herdSpecificity)) +
                         "\n0.9,0.99\n");
    const QByteArray csv = Tool(Options(e) << "--rounds" << file << "--introduction" << "0.02" << "--format" << "csv");
    QCOMPARE(QByteArray::fromStdString(w->CsvBytes()), csv);
    QCOMPARE(w->RoundsTable->item(1, 3)->text(),
             QString::fromStdString(pravex::interpret::CutText(*w->RoundRows()[1].probabilityFree)));
    QCOMPARE(w->RoundsChart->Data().curves.size(), std::size_t{2});
    // A wrong cell.
    w->RoundsTable->item(1, 1)->setText(QStringLiteral("1.5"));
    QCOMPARE(w->RoundsStatus->text(), QStringLiteral("Round 2, herd specificity: not a probability (0 to 1)"));
    QVERIFY(w->RoundRows().empty());
    QCOMPARE(QByteArray::fromStdString(w->CsvBytes()), Tool(Options(e) << "--format" << "csv"));
    w->RoundsTable->item(1, 1)->setText(QStringLiteral("0.99"));
    QCOMPARE(w->RoundRows().size(), std::size_t{2});
    // No prior: no table.
    w->PriorFree->setText(QString());
    QCOMPARE(w->RoundsStatus->text(), QStringLiteral("The rounds need a prior probability that the herd is free."));
    QVERIFY(w->RoundRows().empty());
}

// A run that fails (out of memory, injected on the worker) shows why on
// the error line, and no answer; the next entries' run answers again.
void TestInterpretWindow::failedRunShowsItsErrorLine()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    std::atomic<bool> failing{true};
    w->Job()->SetHold([&failing](const std::atomic<bool>&, const std::function<void(int)>&) {
        if (failing) throw std::bad_alloc();
    });
    Entries e;
    Enter(w, e);
    QTRY_COMPARE_WITH_TIMEOUT(w->Status->text(),
                              QStringLiteral("The interpretation could not be computed: not enough memory"), 60000);
    QVERIFY(!w->Shown());
    QCOMPARE(w->Answer->text(), QString());
    QVERIFY(!w->Copy->isEnabled());
    failing = false;
    e.prevalence = "0.03";
    w->Prevalence->setText(QString::fromLatin1(e.prevalence));
    QVERIFY(WaitAnswered(w, e));
    QCOMPARE(w->Status->text(), QString());
    QCOMPARE(w->Answer->text().simplified(), QString::fromUtf8(Tool(Options(e))).simplified());
}

// At the default size every header and value of the rounds' table shows
// whole, with no scrolling across; the round buttons stay where they were
// when the chart's legend appears.
void TestInterpretWindow::roundsTableFitsItsTextsAndKeepsItsButtons()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    w->resize(InterpretWindow::kDefaultWidth, InterpretWindow::kDefaultHeight);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    w->Pages->setCurrentIndex(1);
    DeliverPendingEvents();
    QVERIFY(w->RoundsChart->LegendLabels().isEmpty());
    const QPoint add = w->AddRound->mapTo(w, QPoint()), remove = w->RemoveRound->mapTo(w, QPoint());
    w->AddRoundClick();
    w->AddRoundClick();
    QCOMPARE(w->RoundRows().size(), std::size_t{2});
    DeliverPendingEvents();
    QVERIFY(!w->RoundsChart->LegendLabels().isEmpty());
    QCOMPARE(w->AddRound->mapTo(w, QPoint()), add);
    QCOMPARE(w->RemoveRound->mapTo(w, QPoint()), remove);
    QTableWidget* table = w->RoundsTable;
    // A typed value of 17 digits (0.0182320... at its widest) and the
    // computed ones.
    table->item(1, 0)->setText(QStringLiteral("0.018232046829213478"));
    DeliverPendingEvents();
    QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString name = table->horizontalHeaderItem(c)->text();
        QVERIFY2(header->sectionSizeHint(c) <= table->columnWidth(c), qPrintable(name));
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY2(table->sizeHintForIndex(table->model()->index(r, c)).width() <= table->columnWidth(c),
                     qPrintable(name + QStringLiteral(", row ") + QString::number(r + 1)));
    }
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    QVERIFY(header->length() <= table->viewport()->width());
}

void TestInterpretWindow::wrongRoundsRefuseCopyAndSave_data()
{
    QTest::addColumn<QString>("cell");   // the second round's specificity
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("why");
    QTest::newRow("a wrong cell") << "1.5" << "0.5" << "Round 2, herd specificity: not a probability (0 to 1)";
    QTest::newRow("not a number") << "0.9x" << "0.5" << "Round 2, herd specificity: not a number";
    QTest::newRow("no prior") << "0.99" << "" << "The rounds need a prior probability that the herd is free.";
}

// Rounds typed that cannot be computed are not left out of Copy and Save
// unseen: both refuse with the rounds' message and write nothing.
void TestInterpretWindow::wrongRoundsRefuseCopyAndSave()
{
    QFETCH(QString, cell);
    QFETCH(QString, prior);
    QFETCH(QString, why);
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    w->AddRoundClick();
    w->AddRoundClick();
    w->RoundsTable->item(1, 1)->setText(cell);
    w->PriorFree->setText(prior);
    e.prior = prior == QLatin1String("0.5") ? "0.5" : "";
    QVERIFY(WaitAnswered(w, e));
    QCOMPARE(w->RoundsStatus->text(), why);
    QVERIFY(w->RoundRows().empty());
    const QString told = QStringLiteral("The rounds are not copied or saved while they are wrong: ") + why;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const auto copied = ExpectMessageBox(told);
    w->CopyClick();
    QVERIFY(copied->seen && copied->matched);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    const QString path = TempPath(QStringLiteral("answer.csv"));
    const auto saved = ExpectMessageBox(told);
    QVERIFY(!w->SaveCsvTo(path));
    QVERIFY(saved->seen && saved->matched);
    QVERIFY(!QFile::exists(path));
    // Mended, both give the rounds.
    w->RoundsTable->item(1, 1)->setText(QStringLiteral("0.99"));
    w->PriorFree->setText(QStringLiteral("0.5"));
    e.prior = "0.5";
    QVERIFY(WaitAnswered(w, e));
    QCOMPARE(w->RoundRows().size(), std::size_t{2});
    w->CopyClick();
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("round,prior_free")));
    QVERIFY(w->SaveCsvTo(path));
    QCOMPARE(ReadBytes(path), QByteArray::fromStdString(w->CsvBytes()));
}

// A round impossible under its prior: the rounds' line says why the later
// ones are empty, in the words of pravex-interpret's line after its table;
// the computed cells stay empty, as the CSV's fields do.
void TestInterpretWindow::impossibleRoundShowsTheCommandLinesNote()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    e.prior = "0";
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    w->AddRoundClick();
    w->AddRoundClick();
    // Prior 0 and herd sensitivity 1: both terms of Bayes' rule 0.
    w->RoundsTable->item(0, 0)->setText(QStringLiteral("1"));
    w->RoundsTable->item(0, 1)->setText(QStringLiteral("0.9"));
    w->RoundsTable->item(1, 0)->setText(QStringLiteral("0.9"));
    w->RoundsTable->item(1, 1)->setText(QStringLiteral("0.99"));
    QCOMPARE(w->RoundRows().size(), std::size_t{2});
    const QString file = TempPath(QStringLiteral("rounds.csv"));
    WriteBytes(file, "herd_sensitivity,herd_specificity\n1,0.9\n0.9,0.99\n");
    const QByteArray text = Tool({"--rounds", file, "--prior-free", "0"});
    const QByteArray lastLine = text.left(text.size() - 1).mid(text.left(text.size() - 1).lastIndexOf('\n') + 1);
    QCOMPARE(lastLine, QByteArray("round 1 is impossible under its prior: later rounds have no prior"));
    QCOMPARE(w->RoundsStatus->text().toUtf8(), lastLine);
    QCOMPARE(w->RoundsTable->item(1, 2)->text(), QString());
    QCOMPARE(w->RoundsTable->item(1, 3)->text(), QString());
    // A round that answers again clears the note.
    w->RoundsTable->item(0, 0)->setText(QStringLiteral("0.9"));
    QCOMPARE(w->RoundsStatus->text(), QString());
}

// A perfectly specific test's reactor shows the herd infected: the words give
// no freedom prevalence, and neither does the chart, though the CSV keeps it.
void TestInterpretWindow::noFreedomMarkWhereTheWordsGiveNone()
{
    InterpretWindow* w = pravex::ShowInterpretWindow(PXIn);
    Entries e;
    e.model = Model::Binomial;
    e.sample = "20";
    e.reactors = "2";
    e.sens = "0.8";
    e.spec = "1";
    e.prevalence = "0.1";
    Enter(w, e);
    QVERIFY(WaitAnswered(w, e));
    QVERIFY(w->Shown()->answer.freedomFromPrevalence);
    QVERIFY2(w->Answer->text().contains(QStringLiteral("a perfectly specific test's reactor shows the herd infected")),
             qPrintable(w->Answer->text()));
    QVERIFY(!w->Chart->Data().mark);
    QStringList options = Options(e);
    options.removeAt(options.indexOf(QStringLiteral("--herd")) + 1);
    options.removeAt(options.indexOf(QStringLiteral("--herd")));
    QCOMPARE(w->Answer->text().toUtf8() + "\n", Tool(options).replace('\n', ' ').trimmed() + "\n");
}

PRAVEX_GUI_TEST_MAIN(TestInterpretWindow)
#include "test_interpretwindow.moc"
