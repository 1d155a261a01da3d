// The chart module and the output window's Chart window: the curves hold the
// report's values, the boxes and arrow keys choose them, tooltips, Save chart
// in three formats, the remembered size, and the window's place beside the
// modal output window.
#include "guitest.h"

#include <QCategoryAxis>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineEdit>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSettings>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "charts/chartsave.h"
#include "charts/chartview.h"
#include "session/toolcharts.h"
#include "ui/common/chartshow.h"
#include "ui/chart/chartwindow.h"
#include "report/csvtable.h"
#include "ui/common/programsettings.h"
#include "report/engine/fastreport.h"
#include "ui/output/pxoutput.h"
#include "report/reference/report.h"
#include "support/testsupport.h"

using namespace pravex;
using namespace pravex::guitest;
using pravex::ChartView;
using pravex::ChartWindow;
using pravex::Count;
using pravex::FieldId;
using pravex::Scenario;

namespace {

constexpr int kColumns = pravex::kPrevalenceCount + 1;

// The scenario of the golden worked_binomial.txt: three cut-points of three
// sample sizes, with replacement.
Scenario WorkedBinomial() { return pravex::testsupport::WorkedBinomial("1", "3"); }

// One row of values, by cut-point and the row's index in its section.
using Row = std::array<double, kColumns>;
using RowsByCut = std::map<Count, std::vector<std::pair<Count, Row>>>;

// The values of the CSV export, read back from its text: 17 significant
// digits give every double exactly.
RowsByCut CsvRows(const Scenario& scenario)
{
    struct Lines : pravex::LineSink {
        void Append(std::string_view line) override { text.emplace_back(line); }
        std::vector<std::string> text;
    } lines;
    pravex::WriteCsvTable(pravex::ResolvePlan(scenario), lines);
    RowsByCut rows;
    for (std::size_t i = 1; i < lines.text.size(); ++i) {  // after the head row
        const QStringList fields = QString::fromStdString(lines.text[i]).split(QLatin1Char(','));
        if (fields.size() != kColumns + 2) return {};
        Row values{};
        for (int c = 0; c < kColumns; ++c) values[static_cast<std::size_t>(c)] = fields[c + 2].toDouble();
        rows[static_cast<Count>(fields[0].toInt())].emplace_back(static_cast<Count>(fields[1].toInt()), values);
    }
    return rows;
}

// The three-decimal figures of a report, read from its text alone.
RowsByCut PrintedRows(const std::string& report)
{
    static const QRegularExpression rowPattern(QStringLiteral("^ *(\\d+)((?: +\\d\\.\\d{3}){6})$"));
    RowsByCut rows;
    Count cut = 0;
    for (const QString& line : QString::fromStdString(report).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("Assumptions: Cut-point =")))
            cut = static_cast<Count>(line.mid(25, 3).trimmed().toInt());
        const QRegularExpressionMatch m = rowPattern.match(line);
        if (!m.hasMatch()) continue;
        const QStringList figures = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Row values{};
        for (int i = 0; i < kColumns; ++i) values[static_cast<std::size_t>(i)] = figures[i].toDouble();
        rows[cut].emplace_back(static_cast<Count>(m.captured(1).toInt()), values);
    }
    return rows;
}

bool SameBits(double a, double b) { return pravex::testsupport::Bits(a) == pravex::testsupport::Bits(b); }

// The chart's curves hold exactly the CSV export's row at each point, and lie
// within half a thousandth of the printed row.
void CheckPoint(const ChartView& view, std::size_t point, Count x, const Row& csv, const Row& printed)
{
    for (int c = 0; c < kColumns; ++c) {
        const QLineSeries* series = view.CurveSeries(c);
        QVERIFY(series);
        QVERIFY(static_cast<std::size_t>(series->count()) > point);
        const QPointF p = series->at(static_cast<int>(point));
        QCOMPARE(p.x(), static_cast<double>(x));
        QVERIFY2(SameBits(p.y(), csv[static_cast<std::size_t>(c)]),
                 qPrintable(QStringLiteral("curve %1 at x %2: %3, the CSV export has %4")
                                .arg(c)
                                .arg(x)
                                .arg(p.y(), 0, 'g', 17)
                                .arg(csv[static_cast<std::size_t>(c)], 0, 'g', 17)));
        // The printed figure is the chain's value rounded to three decimals;
        // 1e-9 covers the chain's error (below 3e-12) and the reading.
        QVERIFY2(std::abs(p.y() - printed[static_cast<std::size_t>(c)]) <= 0.0005 + 1e-9,
                 qPrintable(QStringLiteral("curve %1 at x %2: %3, printed %4")
                                .arg(c)
                                .arg(x)
                                .arg(p.y())
                                .arg(printed[static_cast<std::size_t>(c)])));
    }
}

bool WaitReady(ChartWindow* window) { return WaitFor([window] { return window && window->IsReady(); }); }

QString RunTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(tool);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Answers the chart's save dialog as a user would: notes the folder it
// opened in, picks a format from its type box, types a name and saves.
struct SaveDialogSeen {
    bool seen = false;
    QString folder;
    QStringList filters;
};
std::shared_ptr<SaveDialogSeen> AnswerSaveDialog(const QString& typedName, int formatsDown)
{
    auto seen = std::make_shared<SaveDialogSeen>();
    AnswerNextModal([seen, typedName, formatsDown](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        auto* types = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        if (!nameField || !types) return CloseModal(modal);
        seen->seen = true;
        seen->folder = dialog->directory().absolutePath();
        seen->filters = dialog->nameFilters();
        for (int i = 0; i < formatsDown; ++i) QTest::keyClick(types, Qt::Key_Down);
        nameField->setText(typedName);
        static_cast<QDialog*>(dialog)->accept();
    });
    return seen;
}

}  // namespace

class TestChart : public GuiTest {
    Q_OBJECT

protected:
    void InitTest() override
    {
        // The program's settings go to this test's folder only.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(TempDir().path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, TempDir().path());
        owner_ = std::make_unique<QDialog>();
    }
    void CleanupTest() override { owner_.reset(); }

    ChartWindow* OpenChart(const Scenario& scenario)
    {
        ChartWindow* window = pravex::ShowChartWindow(owner_.get(), scenario);
        if (!WaitReady(window)) return nullptr;
        return window;
    }

    std::unique_ptr<QDialog> owner_;

private slots:
    void curvesHoldTheReportsValues_data();
    void curvesHoldTheReportsValues();
    void boxAndArrowKeysChooseTheCurves();
    void opensAtTheCutPointAsked();
    void coincidingCurvesAreNamedTogether();
    void axisIsLabelledAtItsFirstValue();
    void tooltipGivesTheValuesUnderThePointer();
    void targetLinesAndMarkedPoint();
    void amountsAreGroupedWholeNumbers_data();
    void amountsAreGroupedWholeNumbers();
    void amountAxisRunsInRoundSteps_data();
    void amountAxisRunsInRoundSteps();
    void legendWrapsInsteadOfCutting();
    void descriptionIsDrawnAsItIs();
    void toolTipRowsGiveTheirTexts();
    void labelNumbersAsQtWritesThem_data();
    void labelNumbersAsQtWritesThem();
    void savesPngSvgAndPdf_data();
    void savesPngSvgAndPdf();
    void saveDialogOffersTheFormatsAndKeepsTheFolder();
    void saveFailureNamesTheFile();
    void saveFollowsLinksAndLeavesAFifo();
    void sizeIsRememberedAcrossARestart();
    void belongsToTheModalOutputWindow();
};

void TestChart::curvesHoldTheReportsValues_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<bool>("binomial");
    QTest::newRow("default, hypergeometric") << QString::fromLatin1(pravex::testsupport::kGoldenDefault) << false;
    QTest::newRow("worked example, binomial")
        << QString::fromLatin1(pravex::testsupport::kGoldenWorkedBinomial) << true;
}

// Every point of both views, for every cut-point and sample size, against the
// CSV export bit for bit and the printed golden report.
void TestChart::curvesHoldTheReportsValues()
{
    QFETCH(QString, golden);
    QFETCH(bool, binomial);
    const Scenario scenario = binomial ? WorkedBinomial() : Scenario();
    const RowsByCut csv = CsvRows(scenario);
    const RowsByCut printed = PrintedRows(pravex::testsupport::GoldenText(golden.toStdString()));
    QCOMPARE(printed.size(), csv.size());
    QCOMPARE(printed.size(), binomial ? 3u : 10u);  // the golden files' sections

    ChartWindow* window = OpenChart(scenario);
    QVERIFY(window);
    QCOMPARE(window->CutPointBox->count(), static_cast<int>(csv.size()));
    const std::size_t rows = csv.begin()->second.size();
    QCOMPARE(window->SampleSizeBox->count(), static_cast<int>(rows));
    for (int c = 0; c < kColumns; ++c)
        QVERIFY(window->BySampleSize->CurveSeries(c)->name().startsWith(QString::fromStdString(window->Values().labels[c])));
    // The CSV table's names (its head row, pravex-report --format csv).
    QCOMPARE(window->BySampleSize->CurveSeries(1)->name(), binomial ? QStringLiteral("HSENS_0.100")
                                                                      : QStringLiteral("HSENS_0.010 = HSENS_0.020"));
    QCOMPARE(window->BySampleSize->CurveSeries(0)->name(), QStringLiteral("HSPEC"));

    int cutIndex = 0;
    for (const auto& [cut, section] : csv) {
        window->CutPointBox->setCurrentIndex(cutIndex);
        QCOMPARE(window->CutPointBox->currentText(), QString::number(cut));
        QCOMPARE(window->BySampleSize->CurveSeries(0)->count(), static_cast<int>(section.size()));
        for (std::size_t r = 0; r < section.size(); ++r) {
            QCOMPARE(printed.at(cut)[r].first, section[r].first);
            CheckPoint(*window->BySampleSize, r, section[r].first, section[r].second, printed.at(cut)[r].second);
        }
        ++cutIndex;
    }
    for (std::size_t r = 0; r < rows; ++r) {
        window->SampleSizeBox->setCurrentIndex(static_cast<int>(r));
        QCOMPARE(window->ByCutPoint->CurveSeries(0)->count(), static_cast<int>(csv.size()));
        std::size_t point = 0;
        for (const auto& [cut, section] : csv)
            CheckPoint(*window->ByCutPoint, point++, cut, section[r].second, printed.at(cut)[r].second);
    }
}

void TestChart::boxAndArrowKeysChooseTheCurves()
{
    const Scenario scenario;  // cut-points 1 to 10, sample sizes 10 to 80
    const RowsByCut csv = CsvRows(scenario);
    ChartWindow* window = OpenChart(scenario);
    QVERIFY(window);
    QVERIFY2(MnemonicClash(window).isEmpty(), qPrintable(MnemonicClash(window)));
    QCOMPARE(window->focusWidget(), window->CutPointBox);
    auto firstHspec = [&] { return window->BySampleSize->CurveSeries(0)->at(0).y(); };
    QVERIFY(SameBits(firstHspec(), csv.at(1)[0].second[0]));
    QVERIFY(window->BySampleSize->chart()->title().endsWith(QStringLiteral("cut-point 1")));

    QTest::keyClick(window->CutPointBox, Qt::Key_Down);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("2"));
    QVERIFY(SameBits(firstHspec(), csv.at(2)[0].second[0]));
    QVERIFY(!SameBits(csv.at(1)[0].second[0], csv.at(2)[0].second[0]));  // the step shows
    QVERIFY(window->BySampleSize->chart()->title().endsWith(QStringLiteral("cut-point 2")));
    QTest::keyClick(window->CutPointBox, Qt::Key_End);
    QTest::keyClick(window->CutPointBox, Qt::Key_Down);  // stays at the last
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("10"));
    QVERIFY(SameBits(firstHspec(), csv.at(10)[0].second[0]));
    QTest::keyClick(window->CutPointBox, Qt::Key_Up);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("9"));
    // Left and Right step as Up and Down do, and stop at the ends.
    QTest::keyClick(window->CutPointBox, Qt::Key_Left);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("8"));
    QVERIFY(SameBits(firstHspec(), csv.at(8)[0].second[0]));
    QTest::keyClick(window->CutPointBox, Qt::Key_Right);
    QTest::keyClick(window->CutPointBox, Qt::Key_Right);
    QTest::keyClick(window->CutPointBox, Qt::Key_Right);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("10"));
    QTest::keyClick(window->CutPointBox, Qt::Key_Home);
    QTest::keyClick(window->CutPointBox, Qt::Key_Left);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("1"));

    // The second view: its box takes the focus, and the arrows step the size.
    window->Views->setCurrentIndex(1);
    QCOMPARE(window->CurrentChart(), window->ByCutPoint);
    QCOMPARE(window->focusWidget(), window->SampleSizeBox);
    QTest::keyClick(window->SampleSizeBox, Qt::Key_Down);
    QCOMPARE(window->SampleSizeBox->currentText(), QStringLiteral("20"));
    QVERIFY(SameBits(window->ByCutPoint->CurveSeries(3)->at(4).y(), csv.at(5)[1].second[3]));
    QTest::keyClick(window->SampleSizeBox, Qt::Key_Right);
    QCOMPARE(window->SampleSizeBox->currentText(), QStringLiteral("30"));

    // Escape closes the window.
    QPointer<ChartWindow> open = window;
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->SampleSizeBox, Qt::Key_Escape);
    QVERIFY(WaitFor([&open] { return open.isNull(); }));
}

// As from the output window with the caret in a section: that section's
// curves, in the same window when it is open already.
// The default scenario's herd of 90 gives 5 test positives at prevalences
// 0.010 and 0.020 and 6 at 0.030 and 0.040 (the golden default.txt's
// brackets), so those columns are the same in the CSV export: such curves
// are named together in the legend and the tooltip, once each.
void TestChart::coincidingCurvesAreNamedTogether()
{
    const Scenario scenario;
    const RowsByCut csv = CsvRows(scenario);
    const auto& section = csv.at(1);
    auto sameColumns = [&section](int a, int b) {
        for (const auto& [n, row] : section)
            if (!SameBits(row[static_cast<std::size_t>(a)], row[static_cast<std::size_t>(b)])) return false;
        return true;
    };
    QVERIFY(sameColumns(1, 2) && sameColumns(3, 4) && !sameColumns(2, 3) && !sameColumns(4, 5));
    ChartWindow* window = OpenChart(scenario);
    QVERIFY(window);
    ChartView* view = window->BySampleSize;
    // The legend's items are visible once the chart is on show and laid out.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::sendPostedEvents();
    const QStringList legend = view->LegendLabels();
    const QStringList expected{"HSPEC", "HSENS_0.010 = HSENS_0.020", "HSENS_0.030 = HSENS_0.040", "HSENS_0.050"};
    QCOMPARE(legend, expected);
    QCOMPARE(view->ShownLabel(1), expected[1]);
    QCOMPARE(view->ShownLabel(2), QString());
    // The later curve of a pair is drawn in the earlier one's colour, on top.
    QCOMPARE(view->CurveSeries(2)->pen().color(), view->CurveSeries(1)->pen().color());
    QVERIFY(view->CurveSeries(3)->pen().color() != view->CurveSeries(2)->pen().color());

    const auto values = view->ValuesNear({10, 0});
    QVERIFY(values);
    QString tip = QStringLiteral("Sample size 10");
    for (int c : {0, 1, 3, 5})
        tip += QStringLiteral("\n%1: %2")
                   .arg(expected[c == 0 ? 0 : (c + 1) / 2])
                   .arg(section[0].second[static_cast<std::size_t>(c)], 0, 'f', 6);
    QCOMPARE(ChartView::DefaultToolTipText(view->Data(), *values), tip);
}

// The cut-point axis counts its ticks from the first cut-point, which it
// labels (from 0 it would label 0, 2, 4 ... and not the first, 1).
void TestChart::axisIsLabelledAtItsFirstValue()
{
    Scenario scenario;
    scenario.SetText(FieldId::StartCut, "3");
    scenario.SetText(FieldId::StopCut, "15");
    ChartWindow* window = OpenChart(scenario);
    QVERIFY(window);
    QCOMPARE(window->ByCutPoint->AxisX()->min(), 3.0);
    QCOMPARE(window->ByCutPoint->AxisX()->tickAnchor(), 3.0);
    QCOMPARE(window->ByCutPoint->AxisX()->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(window->BySampleSize->AxisX()->tickAnchor(), 10.0);  // sample sizes from 10
}

void TestChart::opensAtTheCutPointAsked()
{
    const Scenario scenario;
    const RowsByCut csv = CsvRows(scenario);
    ChartWindow* window = pravex::ShowChartWindow(owner_.get(), scenario, 4);
    QVERIFY(WaitReady(window));
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("4"));
    QVERIFY(SameBits(window->BySampleSize->CurveSeries(2)->at(3).y(), csv.at(4)[3].second[2]));

    window->Views->setCurrentIndex(1);
    QCOMPARE(pravex::ShowChartWindow(owner_.get(), scenario, 7), window);
    QCOMPARE(window->Views->currentIndex(), 0);
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("7"));
    QVERIFY(SameBits(window->BySampleSize->CurveSeries(2)->at(3).y(), csv.at(7)[3].second[2]));
    QCOMPARE(pravex::ShowChartWindow(owner_.get(), scenario, 99), window);  // no such section
    QCOMPARE(window->CutPointBox->currentText(), QStringLiteral("7"));

    // Another scenario: a new window for its report.
    ChartWindow* other = pravex::ShowChartWindow(owner_.get(), WorkedBinomial(), 3);
    QVERIFY(WaitReady(other));
    QCOMPARE(pravex::FindChartWindow(owner_.get()), other);
    QCOMPARE(other->CutPointBox->count(), 3);
    QCOMPARE(other->CutPointBox->currentText(), QStringLiteral("3"));
}

void TestChart::tooltipGivesTheValuesUnderThePointer()
{
    const Scenario scenario = WorkedBinomial();
    const RowsByCut csv = CsvRows(scenario);
    ChartWindow* window = OpenChart(scenario);
    QVERIFY(window);
    window->show();
    // Active first, up to the chart's scene: a window or scene that becomes
    // active hides any tooltip.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ChartView* view = window->BySampleSize;
    QVERIFY(WaitFor([view] { return view->scene()->isActive() && view->scene()->hasFocus(); }));
    QChart* chart = view->chart();
    // A little right of the point at sample size 20 on the HSPEC curve.
    const Row& row = csv.at(1)[1].second;
    const QPointF inChart = chart->mapToPosition(QPointF(20, row[0]), view->CurveSeries(0));
    const QPoint at = view->mapFromScene(chart->mapToScene(inChart)) + QPoint(4, 0);
    // Expected: every curve's value at sample size 20, from the CSV export.
    QString expected = QStringLiteral("Sample size 20");
    const char* labels[] = {"HSPEC", "HSENS_0.100", "HSENS_0.200", "HSENS_0.300", "HSENS_0.400", "HSENS_0.500"};
    for (int c = 0; c < kColumns; ++c)
        expected += QStringLiteral("\n%1: %2").arg(QString::fromLatin1(labels[c])).arg(row[c], 0, 'f', 6);
    QCOMPARE(view->ToolTipAt(at), expected);

    // Through the window system, as the pointer moves: without a button
    // pressed, only a view that tracks the mouse sees it.
    QTest::mouseMove(window->windowHandle(), view->viewport()->mapTo(window, at));
    QVERIFY(WaitFor([] { return QToolTip::isVisible(); }));
    QCOMPARE(QToolTip::text(), expected);
    // When the pointer rests, Qt asks the view for its tooltip: it stays.
    QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rest);
    // A tooltip told to hide goes after 300 ms; a second is time enough.
    QVERIFY(!WaitFor([] { return !QToolTip::isVisible(); }, 1000));
    QCOMPARE(QToolTip::text(), expected);
    QVERIFY(view->ToolTipAt(QPoint(2, 2)).isEmpty());  // outside the plot
}

void TestChart::amountsAreGroupedWholeNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("three digits") << 999.0 << "999";
    QTest::newRow("a thousand") << 1000.0 << "1,000";
    QTest::newRow("the issue's") << 1300000.0 << "1,300,000";
    QTest::newRow("rounded") << 1234567.5 << "1,234,568";
    QTest::newRow("negative") << -5000.0 << "-5,000";
    QTest::newRow("ten digits") << 1234567890.0 << "1,234,567,890";
}

void TestChart::amountsAreGroupedWholeNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(pravex::GroupedWhole(value), shown);
}

void TestChart::amountAxisRunsInRoundSteps_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<QStringList>("labels");
    // 1,300,000 over at most 5 steps: 200,000 takes 6.5, 500,000 takes 2.6.
    QTest::newRow("1,300,000") << 1300000.0 << QStringList{"0", "500,000", "1,000,000", "1,500,000"};
    QTest::newRow("220,000") << 220000.0 << QStringList{"0", "50,000", "100,000", "150,000", "200,000", "250,000"};
    QTest::newRow("a round top") << 1000.0 << QStringList{"0", "200", "400", "600", "800", "1,000"};
}

// An amount axis (wholeY): labels at each multiple of a step of 1, 2 or 5
// times a power of ten, up to the first at or above the top.
void TestChart::amountAxisRunsInRoundSteps()
{
    QFETCH(double, top);
    QFETCH(QStringList, labels);
    ChartView view;
    pravex::ChartData data;
    data.wholeY = true;
    data.yMax = top;
    data.curves.push_back({QStringLiteral("cost"), {{1, top / 2}, {2, top}}});
    view.SetData(data);
    auto* axis = qobject_cast<QCategoryAxis*>(view.AxisY());
    QVERIFY(axis);
    QCOMPARE(axis->categoriesLabels(), labels);
    QCOMPARE(axis->min(), 0.0);
    QCOMPARE(axis->max(), QString(labels.last()).remove(QLatin1Char(',')).toDouble());
    QCOMPARE(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
}

void TestChart::targetLinesAndMarkedPoint()
{
    ChartView view;
    pravex::ChartData data;
    data.xTitle = QStringLiteral("n");
    data.curves.push_back({QStringLiteral("HSe"), {{1, 0.2}, {2, 0.5}, {3, 0.9}}});
    data.curves.push_back({QStringLiteral("HSp"), {{2, 0.99}, {3, 0.97}}});
    data.targets.push_back({QStringLiteral("target 0.95"), 0.95});
    data.mark = pravex::ChartMark{QStringLiteral("design"), {5, 0.96}, {}};
    view.SetData(data);
    // The mark beyond the curves widens the x range, and the target spans it.
    QCOMPARE(view.AxisX()->min(), 1.0);
    QCOMPARE(view.AxisX()->max(), 5.0);
    QVERIFY(view.TargetSeries(0));
    QCOMPARE(view.TargetSeries(0)->points(), (QList<QPointF>{{1, 0.95}, {5, 0.95}}));
    QCOMPARE(view.TargetSeries(0)->name(), QStringLiteral("target 0.95"));
    QVERIFY(view.MarkSeries());
    QCOMPARE(view.MarkSeries()->points(), (QList<QPointF>{{5, 0.96}}));
    QCOMPARE(view.chart()->series().size(), 4);

    // Near x 1.4 the nearest x is 1, where only the first curve has a point.
    auto values = view.ValuesNear({1.4, 0});
    QVERIFY(values);
    QCOMPARE(values->x, 1.0);
    QCOMPARE(values->curves, (std::vector<std::pair<int, double>>{{0, 0.2}}));
    values = view.ValuesNear({2.6, 0});
    QCOMPARE(values->x, 3.0);
    QCOMPARE(values->curves, (std::vector<std::pair<int, double>>{{0, 0.9}, {1, 0.97}}));
    QVERIFY(!ChartView().ValuesNear({1, 1}));  // no points, no values
}

// The legend flows along the chart's foot and wraps onto more rows where
// its entries do not fit one (Qt's own legend cut their labels short); the
// plot keeps clear of it.
void TestChart::legendWrapsInsteadOfCutting()
{
    ChartView view;
    pravex::ChartData data;
    for (int i = 0; i < 6; ++i)
        data.curves.push_back({QStringLiteral("HSENS_0.0%1 = HSENS_0.1%1").arg(i), {{1, 0.1 * i}, {2, 0.1 * i + 0.05}}});
    data.targets.push_back({QStringLiteral("Target herd sensitivity 0.95"), 0.95});
    view.SetData(data);
    view.resize(2400, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.LegendRows(), 1);
    QStringList labels;
    for (const pravex::ChartCurve& curve : data.curves) labels << curve.label;
    labels << data.targets[0].label;
    QCOMPARE(view.LegendLabels(), labels);  // each whole
    QVERIFY(!view.chart()->legend()->isVisible());
    view.resize(500, 500);
    QVERIFY(WaitFor([&view] { return view.LegendRows() >= 3; }));
    // Every entry within the chart, below the plot.
    QCoreApplication::sendPostedEvents();
    const QRectF plot = view.chart()->plotArea();
    for (QGraphicsItem* item : view.chart()->childItems()) {
        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (!text || !labels.contains(text->text())) continue;
        const QRectF box = text->mapRectToParent(text->boundingRect());
        QVERIFY2(QRectF(QPointF(), view.chart()->size()).contains(box), qPrintable(text->text()));
        QVERIFY2(box.top() >= plot.bottom(), qPrintable(text->text()));
    }
}

void TestChart::savesPngSvgAndPdf_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << static_cast<int>(pravex::ChartFormat::Png) << QStringLiteral("c.png");
    QTest::newRow("SVG") << static_cast<int>(pravex::ChartFormat::Svg) << QStringLiteral("c.svg");
    QTest::newRow("PDF") << static_cast<int>(pravex::ChartFormat::Pdf) << QStringLiteral("c.pdf");
}

void TestChart::savesPngSvgAndPdf()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    ChartWindow* window = OpenChart(Scenario());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ChartView* view = window->BySampleSize;
    const QString path = TempPath(name);
    QCOMPARE(pravex::SaveChart(*view, path, static_cast<pravex::ChartFormat>(format)), QString());
    const QSize size = view->viewport()->size();
    const QString title = QStringLiteral("HSPEC and HSENS against sample size, cut-point 1");
    // The scenario under the chart, as the golden default.txt's section
    // heads give it (sensitivity 0.500, specificity 0.950, herd size 90,
    // without replacement) with the input window's default prevalences.
    const QString caption = QStringLiteral("Sensitivity 0.500, specificity 0.950, sampling without replacement, "
                                           "herd size 90, prevalences 0.010, 0.020, 0.030, 0.040, 0.050");
    QCOMPARE(view->Data().caption, caption);
    switch (static_cast<pravex::ChartFormat>(format)) {
    case pravex::ChartFormat::Png: {
        const QImage image(path, "PNG");
        QCOMPARE(image.size(), size * 2);
        // HSPEC's curve is drawn: its colour is in the picture.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y) == QColor(0x1a, 0x1a, 0x1a);
        QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
        break;
    }
    case pravex::ChartFormat::Svg: {
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(QPoint(), size));
        const QByteArray svg = ReadBytes(path);
        QVERIFY(svg.contains(title.toUtf8()));
        QVERIFY(svg.contains("HSENS_0.050"));
        QVERIFY2(QString::fromUtf8(svg).simplified().contains(QStringLiteral("herd size 90")), svg.constData());
        QVERIFY(svg.contains("Sensitivity 0.500"));
        break;
    }
    case pravex::ChartFormat::Pdf: {
        const QByteArray pdf = ReadBytes(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QVERIFY(RunTool(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages: +1\n"))));
        const QString text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY2(text.contains(title), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("HSENS_0.050")));
        // pdftotext gives the font's "fi" ligature as one character.
        QVERIFY2(QString(text).replace(QChar(0xFB01), QStringLiteral("fi")).simplified().contains(caption),
                 qPrintable(text));
        break;
    }
    }
}

void TestChart::saveDialogOffersTheFormatsAndKeepsTheFolder()
{
    ChartWindow* window = OpenChart(Scenario());
    QVERIFY(window);
    const QString first = TempPath(QStringLiteral("first"));
    const QString second = TempPath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    // Never used, the dialog starts in the documents folder, the home folder
    // where there is none (not the working folder), ...
    QVERIFY(!QFileInfo::exists(QDir::homePath() + QStringLiteral("/Documents")));
    auto homeSeen = std::make_shared<QString>();
    AnswerNextModal([homeSeen](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) *homeSeen = dialog->directory().absolutePath();
        CloseModal(modal);
    });
    window->SaveChart->click();
    QCOMPARE(*homeSeen, QDir::homePath());
    // ... and once there is one, in the folder of the latest scenario.
    pravex::ProgramSettings()->setValue(QString::fromLatin1(pravex::kRecentScenariosKey),
                                        QStringList{first + QStringLiteral("/herd.PVX")});

    // PNG, then one down: SVG; a name without a suffix takes the format's.
    auto seen = AnswerSaveDialog(second + QStringLiteral("/mychart"), 1);
    window->SaveChart->click();
    QVERIFY(seen->seen);
    QCOMPARE(seen->folder, first);
    QCOMPARE(seen->filters, (QStringList{QStringLiteral("PNG image (*.png)"), QStringLiteral("SVG drawing (*.svg)"),
                                         QStringLiteral("PDF document (*.pdf)")}));
    QVERIFY(QSvgRenderer(second + QStringLiteral("/mychart.svg")).isValid());

    // The next dialog starts where the last chart went; a typed suffix wins.
    window->Views->setCurrentIndex(1);
    seen = AnswerSaveDialog(QStringLiteral("bycut.pdf"), 0);
    window->SaveChart->click();
    QCOMPARE(seen->folder, second);
    QVERIFY(ReadBytes(second + QStringLiteral("/bycut.pdf")).startsWith("%PDF-"));
}

void TestChart::saveFailureNamesTheFile()
{
    ChartWindow* window = OpenChart(Scenario());
    QVERIFY(window);
    const QString path = TempPath(QStringLiteral("no such folder/c.svg"));
    const QString error = pravex::SaveChart(*window->BySampleSize, path, pravex::ChartFormat::Svg);
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create file ") + path), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

// A chart is saved as the program's other files are: through a symbolic link
// to the file it names, the link kept; a FIFO that nobody reads is refused at
// once and stays a FIFO (a save through a temporary file renamed over it would
// have put a regular file in its place).
void TestChart::saveFollowsLinksAndLeavesAFifo()
{
    ChartWindow* window = OpenChart(Scenario());
    QVERIFY(window);
    const QString target = TempPath(QStringLiteral("target.svg"));
    const QString link = TempPath(QStringLiteral("link.svg"));
    QVERIFY(QFile::link(target, link));
    QCOMPARE(pravex::SaveChart(*window->BySampleSize, link, pravex::ChartFormat::Svg), QString());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QSvgRenderer(target).isValid());

    const QString fifo = TempPath(QStringLiteral("pipe.svg"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString error = pravex::SaveChart(*window->BySampleSize, fifo, pravex::ChartFormat::Svg);
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create file ") + fifo), qPrintable(error));
    struct stat info {};
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestChart::sizeIsRememberedAcrossARestart()
{
    const QString file = TempPath(QStringLiteral("Pravex/Pravex.conf"));
    QPointer<ChartWindow> window = OpenChart(Scenario());
    QVERIFY(window);
    QCOMPARE(window->size(), QSize(ChartWindow::kDefaultWidth, ChartWindow::kDefaultHeight));
    // Within the test platform's 800 x 600 screen.
    window->resize(700, 560);
    QCOMPARE(window->size(), QSize(700, 560));
    window->Close->click();
    QVERIFY(WaitFor([&] { return window.isNull(); }));

    // Written to the settings file under the program's name...
    pravex::ProgramSettings()->sync();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("ChartWindow/Size")).toSize(), QSize(700, 560));
    // ...and read back by the next window.
    window = OpenChart(Scenario());
    QVERIFY(window);
    QCOMPARE(window->size(), QSize(700, 560));
}

// Opened with View > Chart's shortcut while the output window runs modally,
// the Chart window takes the mouse, and Resume closes it.
void TestChart::belongsToTheModalOutputWindow()
{
    TPXout output;
    const Scenario scenario = WorkedBinomial();
    pravex::Count cut = 0;
    pravex::BuildReport(pravex::ResolvePlan(scenario), output.Lines(), cut);
    output.Session().Begin(scenario, pravex::ResolvePlan(scenario), {});
    QPointer<ChartWindow> window;
    bool clicked = false;
    AnswerNextModal([&](QWidget*) {
        output.activateWindow();
        QTest::keyClick(output.Memo1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        window = pravex::FindChartWindow(&output);
        if (window && WaitReady(window) && QTest::qWaitForWindowExposed(window)) {
            // A click through the window system, which a modal window would
            // block for any window not its own.
            QTabBar* tabs = window->Views->tabBar();
            const QPoint second = tabs->mapTo(window, tabs->tabRect(1).center());
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, second);
            clicked = WaitFor([&] { return window && window->Views->currentIndex() == 1; });
        }
        output.ResumeClick();
    });
    output.exec();
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), &output);
    QVERIFY(clicked);
    QVERIFY(WaitFor([&] { return window.isNull(); }));
}

namespace {

// Every part set away from its default, so that a part left behind shows.
chart::Description EveryPart()
{
    chart::Description d;
    d.title = "Title";
    d.axes = {"X axis", "Y axis", false, true, 0.25, 0.75, true};
    d.curves = {{"first", {{1, 0.3}, {2, 0.4}, {3, 0.5}, {4.5, 0.6}}}, {"second", {{1, 0.5}, {2, 0.7}}}};
    d.targets = {{"target", 0.45}};
    d.mark = chart::Mark{"mark", {2, 0.4}, {{2, 0.7}}};
    d.legendNote = "note";
    return d;
}

}  // namespace

void TestChart::descriptionIsDrawnAsItIs()
{
    const chart::Description d = EveryPart();
    const ChartData data = ChartDataOf(d);
    QCOMPARE(data.title, QStringLiteral("Title"));
    QCOMPARE(data.xTitle, QStringLiteral("X axis"));
    QCOMPARE(data.yTitle, QStringLiteral("Y axis"));
    QVERIFY(!data.wholeX);
    QVERIFY(data.tickAtFirstX);
    QCOMPARE(data.yMin, 0.25);
    QCOMPARE(data.yMax, 0.75);
    QVERIFY(data.wholeY);
    QCOMPARE(data.curves.size(), std::size_t{2});
    QCOMPARE(data.curves[0].label, QStringLiteral("first"));
    QCOMPARE(data.curves[0].points, (QList<QPointF>{{1, 0.3}, {2, 0.4}, {3, 0.5}, {4.5, 0.6}}));
    QCOMPARE(data.curves[1].label, QStringLiteral("second"));
    QCOMPARE(data.curves[1].points, (QList<QPointF>{{1, 0.5}, {2, 0.7}}));
    QCOMPARE(data.targets.size(), std::size_t{1});
    QCOMPARE(data.targets[0].label, QStringLiteral("target"));
    QCOMPARE(data.targets[0].y, 0.45);
    QVERIFY(data.mark);
    QCOMPARE(data.mark->label, QStringLiteral("mark"));
    QCOMPARE(data.mark->point, QPointF(2, 0.4));
    QCOMPARE(data.mark->morePoints, QList<QPointF>{QPointF(2, 0.7)});
    QCOMPARE(data.legendNote, QStringLiteral("note"));

    ChartView view;
    ShowChart(view, d);
    QCOMPARE(view.LegendLabels(), (QStringList{"first", "second", "target", "mark", "note"}));
    QCOMPARE(view.MarkSeries()->points(), (QList<QPointF>{{2, 0.4}, {2, 0.7}}));
    QCOMPARE(view.AxisX()->titleText(), QStringLiteral("X axis"));
}

// With rows, the tooltip at a curve's x is its row's text, and nothing
// where no row has that x; without rows it is the view's own again.
void TestChart::toolTipRowsGiveTheirTexts()
{
    chart::Description d = EveryPart();
    d.axes.wholeX = true;
    d.axes.amountY = false;
    d.axes.yMin = 0;
    d.axes.yMax = 1;
    d.toolTips = {{1, "row one"}, {2, "row two"}, {4.5, "row four and a half"}};
    ChartView view;
    view.resize(600, 400);
    ShowChart(view, d);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QChart* chart = view.chart();
    const auto widgetPoint = [&](double x, double y) {
        return view.mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(x, y), view.CurveSeries(0))));
    };
    // Just right of the points, inside the plot.
    const QPoint right(3, 0);
    QCOMPARE(view.ToolTipAt(widgetPoint(1, 0.3) + right), QStringLiteral("row one"));
    const QPoint two = widgetPoint(2, 0.4) + right;
    QCOMPARE(view.ToolTipAt(two), QStringLiteral("row two"));
    QVERIFY(view.ToolTipAt(widgetPoint(3, 0.5) + right).isEmpty());
    d.toolTips.clear();
    ShowChart(view, d);  // a new chart of the same layout: the point is the same
    QCOMPARE(view.ToolTipAt(two), QStringLiteral("X axis 2\nfirst: 0.400000\nsecond: 0.700000"));
}

// The charts' labels wrote their numbers with QString::arg(double): the
// description's labels must read the same.
void TestChart::labelNumbersAsQtWritesThem_data()
{
    QTest::addColumn<double>("x");
    for (double x : {0.95, 0.999, 1.0, 0.0, 0.05, 0.1234567, 1e-05, 0.0001, 0.00012345, 0.999999, 0.9999999, 0.5,
                     123456.0, 1234567.0, 0.000001})
        QTest::addRow("%.17g", x) << x;
}

void TestChart::labelNumbersAsQtWritesThem()
{
    QFETCH(double, x);
    QCOMPARE(QString::fromStdString(chart::LabelNumber(x)), QStringLiteral("%1").arg(x));
}

PRAVEX_GUI_TEST_MAIN(TestChart)
#include "test_chart.moc"
