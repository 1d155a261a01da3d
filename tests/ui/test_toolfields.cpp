// What the Tools windows' fields give the user, each case over the Design,
// Interpret and Survey windows: a tooltip from the form on every field,
// naming its range and its command-line option; a wrong entry left told in
// the status line in the form's words, without a box; typing in insert mode
// (the input window keeps its overwrite mode); Tab in the order the fields
// are drawn; and the Interpret window's typed rounds kept in the settings.
#include "guitest.h"
#include "toolwindowstest.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "forms/designform.h"
#include "forms/interpretform.h"
#include "forms/surveyform.h"
#include "ui/common/numericfield.h"
#include "ui/common/programsettings.h"
#include "ui/common/toolwindow.h"
#include "ui/design/designwindow.h"
#include "ui/input/pxinput.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/output/pxoutput.h"
#include "ui/survey/surveywindow.h"

using namespace pravex;
using namespace pravex::guitest;

namespace {

ToolWindow* Open(const QString& name)
{
    if (name == QLatin1String("Design")) return ShowDesignWindow(PXIn);
    if (name == QLatin1String("Interpret")) return ShowInterpretWindow(PXIn);
    return ShowSurveyWindow(PXIn);
}

forms::FieldTable TableOf(const QString& name)
{
    if (name == QLatin1String("Design")) return forms::DesignFields();
    if (name == QLatin1String("Interpret")) return forms::InterpretFields();
    return forms::SurveyFields();
}

QComboBox* ModelBoxOf(ToolWindow* w)
{
    if (auto* d = qobject_cast<DesignWindow*>(w)) return d->ModelBox;
    if (auto* i = qobject_cast<InterpretWindow*>(w)) return i->ModelBox;
    return static_cast<SurveyWindow*>(w)->ModelBox;
}

// The fields a window builds from its form: every entry field but the
// Interpret window's introduction (the rounds page's own), and the model box.
std::vector<QWidget*> FormWidgets(ToolWindow* w)
{
    std::vector<QWidget*> widgets;
    for (NumericField* f : w->findChildren<NumericField*>())
        if (f->objectName() != QLatin1String("InterpretIntroduction")) widgets.push_back(f);
    widgets.push_back(ModelBoxOf(w));
    return widgets;
}

bool Idle(ToolWindow* w)
{
    return WaitFor([w] { return !w->Job()->Running(); });
}

// A window's field, picked by the case.
using Pick = std::function<NumericField*(ToolWindow*)>;

template <class Window>
Pick Member(NumericField* Window::*member)
{
    return [member](ToolWindow* w) { return static_cast<Window*>(w)->*member; };
}

void Leave(NumericField* field)
{
    QTest::keyClick(field, Qt::Key_Tab);
    DeliverPendingEvents();
}

QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

Q_DECLARE_METATYPE(Pick)

class TestToolFields : public MainWindowsTest {
    Q_OBJECT

private slots:
    void everyFieldHasItsFormsTooltip_data() { Windows(); }
    void everyFieldHasItsFormsTooltip();
    void tooltipsInTheUsersWords_data();
    void tooltipsInTheUsersWords();
    void aWrongFieldLeftIsToldInTheStatusLine_data();
    void aWrongFieldLeftIsToldInTheStatusLine();
    void typingInsertsInToolsWindowsOnly_data() { Windows(); }
    void typingInsertsInToolsWindowsOnly();
    void tabFollowsTheDrawnOrder_data();
    void tabFollowsTheDrawnOrder();
    void roundsOutliveTheWindow();

private:
    static void Windows()
    {
        QTest::addColumn<QString>("window");
        for (const char* name : {"Design", "Interpret", "Survey"}) QTest::newRow(name) << QString::fromLatin1(name);
    }
};

// Every field of the form shows on exactly one widget, whose tooltip and
// caption's tooltip give what it takes and its option.
void TestToolFields::everyFieldHasItsFormsTooltip()
{
    QFETCH(QString, window);
    ToolWindow* w = Open(window);
    QVERIFY(Idle(w));
    std::multiset<std::string> named;
    for (QWidget* widget : FormWidgets(w)) {
        const QString tip = widget->toolTip();
        const QStringList lines = tip.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 3, qPrintable(widget->objectName() + QStringLiteral(": ") + tip));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Takes a")) || lines[1].startsWith(QStringLiteral("Takes one of")),
                 qPrintable(tip));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Command line: --")), qPrintable(tip));
        named.insert(lines[2].section(QLatin1Char(' '), 2, 2).mid(2).toStdString());
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->buddy() == widget) QCOMPARE(label->toolTip(), tip);
    }
    std::multiset<std::string> options;
    for (const forms::Field& f : TableOf(window)) options.insert(f.option);
    QCOMPARE(named, options);
}

// A few tooltips whole, where another entry sets the range and where the
// term needs explaining.
void TestToolFields::tooltipsInTheUsersWords_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Pick>("field");
    QTest::addColumn<QString>("tip");
    QTest::newRow("reactors") << "Interpret" << Member(&InterpretWindow::Reactors)
                              << "Reactors x: the animals of the sample that tested positive.\n"
                                 "Takes a whole number from 0 to the sample size n.\n"
                                 "Command line: --reactors x";
    QTest::newRow("alpha") << "Interpret" << Member(&InterpretWindow::Alpha)
                           << "Alpha: the risk accepted of calling an infected herd free. The herd is shown free when, "
                              "were it infected at the design prevalence, so few reactors would have a probability "
                              "below alpha.\nTakes a number above 0, below 1.\nCommand line: --alpha A";
    QTest::newRow("prior") << "Interpret" << Member(&InterpretWindow::PriorFree)
                           << "Prior probability that the herd is free: what was believed before this test (from "
                              "earlier rounds or the herd's history); with it the answer gives the probability that "
                              "the herd is free after the result (empty: none).\nTakes a number from 0 to 1.\n"
                              "Command line: --prior-free PI";
    QTest::newRow("p*") << "Design" << Member(&DesignWindow::Prevalence)
                        << "Design prevalence p*: the share of the animals taken to be infected in an infected herd; "
                           "the test is designed to find a herd infected at least that much.\nTakes a number from 0 "
                           "to 1.\nCommand line: --prevalence P";
    QTest::newRow("all larger meet from")
        << "Design" << Member(&DesignWindow::MaxSample)
        << "Largest sample size M: the largest sample size n the search considers (empty: the default shown). The "
           "answer says too from which sample size all larger meet both targets (\"all larger meet from\").\nTakes "
           "a whole number from 1 to the herd size N (binomial: to 100000).\nCommand line: --max-sample M";
    QTest::newRow("k") << "Survey" << Member(&SurveyWindow::HerdCut)
                       << "Herd cut-point k: the positive herds at which the population is declared positive (with "
                          "herds sampled or a register; empty: from the targets).\nTakes a whole number from 1 to "
                          "the herds sampled m + 1.\nCommand line: --herd-cut-point k";
    QTest::newRow("HSe") << "Survey" << Member(&SurveyWindow::HerdSens)
                         << "Herd sensitivity HSe: the probability that the herd test declares an infected herd "
                            "positive (the herd test typed).\nTakes a number from 0 to 1.\nCommand line: --herd-sens X";
}

void TestToolFields::tooltipsInTheUsersWords()
{
    QFETCH(QString, window);
    QFETCH(Pick, field);
    QFETCH(QString, tip);
    ToolWindow* w = Open(window);
    QCOMPARE(field(w)->toolTip(), tip);
}

// Leaving a wrong field tells it in the status line in the form's words, and
// opens no box (the watchdog fails the test on one). The field left is named
// even where another entry is wrong before it.
void TestToolFields::aWrongFieldLeftIsToldInTheStatusLine_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Pick>("before");  // set first, when given
    QTest::addColumn<QString>("beforeText");
    QTest::addColumn<Pick>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const Pick none;
    QTest::newRow("beyond its range") << "Design" << none << "" << Member(&DesignWindow::Sens) << "1.5"
                                      << "Value is not within required range. Test sensitivity takes a number from 0 "
                                         "to 1.";
    QTest::newRow("empty, names itself") << "Design" << none << "" << Member(&DesignWindow::Herd) << ""
                                         << "No value entered. Herd size takes a whole number from 1 to 1000000.";
    QTest::newRow("beyond the bound another sets")
        << "Interpret" << Member(&InterpretWindow::Sample) << "20" << Member(&InterpretWindow::Reactors) << "25"
        << "Value is not within required range. Reactors takes a whole number from 0 to 20 (the sample size).";
    QTest::newRow("after another wrong entry")
        << "Interpret" << Member(&InterpretWindow::Sens) << "1.5" << Member(&InterpretWindow::Alpha) << "2"
        << "Value is not within required range. Alpha takes a number above 0, below 1.";
    QTest::newRow("survey, empty") << "Survey" << none << "" << Member(&SurveyWindow::HerdPrevalence) << ""
                                   << "No value entered. Herd prevalence takes a number above 0, at most 1.";
    QTest::newRow("survey, below its range")
        << "Survey" << none << "" << Member(&SurveyWindow::Herds) << "0"
        << "Value is not within required range. Herds H takes a whole number from 1 to 1000000.";
}

void TestToolFields::aWrongFieldLeftIsToldInTheStatusLine()
{
    QFETCH(QString, window);
    QFETCH(Pick, before);
    QFETCH(QString, beforeText);
    QFETCH(Pick, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ToolWindow* w = Open(window);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(Idle(w));
    if (before) before(w)->setText(beforeText);
    NumericField* f = field(w);
    f->setFocus();
    QVERIFY(f->hasFocus());
    f->setText(text);
    Leave(f);
    QVERIFY(!f->hasFocus());
    QVERIFY(f->InError());
    QCOMPARE(w->Status->text(), message);
    QCOMPARE(w->Status->palette().color(QPalette::WindowText), QColor(Qt::darkRed));
    QVERIFY(!QApplication::activeModalWidget());
}

// Typing 1 after "0." in "0.02" gives 0.102 in a Tools window (after "0.0",
// 0.012); the input window's field, the same keys, 0.12 (0.01): it types
// over.
void TestToolFields::typingInsertsInToolsWindowsOnly()
{
    QFETCH(QString, window);
    ToolWindow* w = Open(window);
    QVERIFY(Idle(w));
    const QString name = window == QLatin1String("Survey") ? QStringLiteral("HerdPrevalence") : window + QStringLiteral("Sens");
    NumericField* tool = w->findChild<NumericField*>(name);
    QVERIFY(tool);
    QVERIFY(tool->isEnabled());
    const struct {
        int at;
        const char* inserted;
        const char* typedOver;
    } cases[] = {{2, "0.102", "0.12"}, {3, "0.012", "0.01"}};
    for (const auto& c : cases) {
        for (NumericField* f : {tool, PXIn->Prev2}) {
            f->setText(QStringLiteral("0.02"));
            f->setCursorPosition(c.at);
            QTest::keyClick(f, Qt::Key_1);
        }
        QCOMPARE(tool->text(), QLatin1String(c.inserted));
        QCOMPARE(PXIn->Prev2->text(), QLatin1String(c.typedOver));
    }
}

// Tab from the first field visits the fields and boxes in this order, which
// goes down each column and then to the column on its right.
void TestToolFields::tabFollowsTheDrawnOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");  // the widgets' names; "model" the model box
    QTest::newRow("Design") << "Design"
                            << QStringList{"DesignSens", "DesignSpec", "DesignHerd", "model", "DesignPrevalence",
                                           "TargetSens", "TargetSpec", "MaxSample"};
    QTest::newRow("Interpret") << "Interpret"
                               << QStringList{"model", "InterpretHerd", "InterpretSample", "InterpretReactors",
                                              "InterpretSens", "InterpretSpec", "InterpretPrevalence",
                                              "InterpretAlpha", "InterpretCutPoint", "InterpretPrior"};
    QTest::newRow("Survey") << "Survey"
                            << QStringList{"SurveyHerds", "HerdPrevalence", "TargetSurveySens", "TargetSurveySpec",
                                           "HerdsSampled", "HerdCut", "MaxHerds"};
}

void TestToolFields::tabFollowsTheDrawnOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    ToolWindow* w = Open(window);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(Idle(w));
    QComboBox* model = ModelBoxOf(w);
    const auto named = [&](const QString& name) -> QWidget* {
        return name == QLatin1String("model") ? static_cast<QWidget*>(model) : w->findChild<NumericField*>(name);
    };
    QWidget* first = named(order.front());
    QVERIFY(first);
    first->setFocus();
    QWidget* previous = first;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QVERIFY2(now == named(order[i]), qPrintable(order[i] + QStringLiteral(" expected, focus on ") +
                                                     (now ? now->objectName() : QStringLiteral("nothing"))));
        // Drawn after the previous one: below it in its column, or in a
        // column to its right.
        const QPoint a = previous->mapTo(w, QPoint(0, 0)), b = now->mapTo(w, QPoint(0, 0));
        QVERIFY2(b.x() > a.x() || (b.x() == a.x() && b.y() > a.y()), qPrintable(order[i]));
        previous = now;
    }
}

// Rounds typed in the Interpret window come back in a new one, after the
// window is closed and after the program's windows are made anew, from the
// settings in the test's own folder.
void TestToolFields::roundsOutliveTheWindow()
{
    auto* w = static_cast<InterpretWindow*>(Open(QStringLiteral("Interpret")));
    QVERIFY(Idle(w));
    QCOMPARE(w->RoundsTable->rowCount(), 0);
    w->AddRoundClick();
    w->AddRoundClick();
    w->RoundsTable->item(0, 0)->setText(QStringLiteral("0.8"));
    w->RoundsTable->item(0, 1)->setText(QStringLiteral("0.97"));
    w->RoundsTable->item(1, 0)->setText(QStringLiteral("0.9"));
    w->RoundsTable->item(1, 1)->setText(QStringLiteral("1.5"));  // wrong, and kept as typed
    w->Introduction->setText(QStringLiteral("0.02"));
    w->close();
    QVERIFY(WaitFor([] { return !FindInterpretWindow(PXIn); }));
    const auto expectRounds = [](InterpretWindow* again) {
        QCOMPARE(again->RoundsTable->rowCount(), 2);
        QCOMPARE(Cell(again->RoundsTable, 0, 0), QStringLiteral("0.8"));
        QCOMPARE(Cell(again->RoundsTable, 0, 1), QStringLiteral("0.97"));
        QCOMPARE(Cell(again->RoundsTable, 1, 0), QStringLiteral("0.9"));
        QCOMPARE(Cell(again->RoundsTable, 1, 1), QStringLiteral("1.5"));
        QCOMPARE(again->Introduction->text(), QStringLiteral("0.02"));
        QCOMPARE(again->RoundsStatus->text(), QStringLiteral("Round 2, herd specificity: not a probability (0 to 1)"));
    };
    auto* again = static_cast<InterpretWindow*>(Open(QStringLiteral("Interpret")));
    expectRounds(again);
    if (QTest::currentTestFailed()) return;
    // Exit asks nothing and keeps nothing more: the settings hold the rounds
    // already, in the test's folder.
    const std::unique_ptr<QSettings> settings = ProgramSettings();
    settings->sync();
    QVERIFY(settings->fileName().startsWith(ConfigPath()));
    QFile file(settings->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("0.97"));
    delete PXIn;
    PXIn = new TPXIn;
    PXIn->show();
    expectRounds(static_cast<InterpretWindow*>(Open(QStringLiteral("Interpret"))));
    if (QTest::currentTestFailed()) return;
    // Deleting the rounds is kept too.
    auto* last = FindInterpretWindow(PXIn);
    last->RemoveRoundClick();
    last->RemoveRoundClick();
    last->close();
    QVERIFY(WaitFor([] { return !FindInterpretWindow(PXIn); }));
    QCOMPARE(static_cast<InterpretWindow*>(Open(QStringLiteral("Interpret")))->RoundsTable->rowCount(), 0);
}

PRAVEX_GUI_TEST_MAIN(TestToolFields)
#include "test_toolfields.moc"
