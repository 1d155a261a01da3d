// The input window: defaults and layout, the consistency checks, Crunch, the
// scenario dialogs, and the numeric entry field.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpus/cpus.h"
#include "guitest.h"
#include "jobgate.h"
#include "ui/input/helptext.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/common/programsettings.h"
#include "ui/output/pxoutput.h"
#include "ui/about/pxtitle.h"
#include "report/reference/report.h"
#include "ui/common/reportjob.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

using pravex::FieldId;
using pravex::guitest::AnswerNextModal;
using pravex::guitest::Designed;
using pravex::guitest::ExpectMessageBox;
using pravex::guitest::Fit;
using pravex::guitest::ReadBytes;
using pravex::guitest::WaitFor;
using pravex::guitest::WriteBytes;
using pravex::testsupport::Bits;
using pravex::testsupport::ReferenceText;

Q_DECLARE_METATYPE(FieldId)

using namespace pravex;

namespace {

// What a consistency check's box showed, with the buttons' raw captions.
struct CheckBoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

void ExpectCheckBox(QList<CheckBoxSeen>& seen)
{
    AnswerNextModal([&seen](QWidget* modal) {
        CheckBoxSeen record;
        record.title = modal->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            seen << record;
            pravex::guitest::CloseModal(modal);
            return;
        }
        record.text = box->text();
        record.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) record.buttons << b->text();
        seen << record;
        box->buttons().front()->click();
    });
}

QByteArray Encoded(const pravex::ScenarioRecord& record)
{
    const auto bytes = pravex::EncodeRecord(record);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::string ViewText()
{
    const pravex::ReportLines& lines = PXout->Lines();
    std::string text;
    for (std::size_t i = 0; i < lines.Count(); ++i) text += lines.Line(i) + "\r\n";
    return text;
}

}  // namespace

// While it lives, Qt's global thread pool (which Qt's painting uses too)
// holds `threads` threads.
class GlobalPoolOf {
public:
    explicit GlobalPoolOf(int threads) : before_(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~GlobalPoolOf() { QThreadPool::globalInstance()->setMaxThreadCount(before_); }
    GlobalPoolOf(const GlobalPoolOf&) = delete;
    GlobalPoolOf& operator=(const GlobalPoolOf&) = delete;

private:
    int before_;
};

// While it lives, the threads the engines start are counted.
class CountedThreads {
public:
    CountedThreads() : before_((started = 0, pravex::SetThreadFactory(&Counting))) {}
    ~CountedThreads() { pravex::SetThreadFactory(before_); }
    CountedThreads(const CountedThreads&) = delete;
    CountedThreads& operator=(const CountedThreads&) = delete;
    int Started() const { return started.load(); }

private:
    static std::thread Counting(std::function<void()> body)
    {
        ++started;
        return std::thread(std::move(body));
    }
    inline static std::atomic<int> started{0};
    pravex::ThreadFactory before_;
};

class TestInput : public pravex::guitest::GuiTest {
    Q_OBJECT

protected:
    void InitTest() override { CreateWindows(); }
    void CleanupTest() override { DestroyWindows(); }

    void CreateWindows(std::size_t capacityBytes = pravex::ReportView::kDefaultCapacityBytes)
    {
        PXout = new TPXout(nullptr, capacityBytes);
        PXIn = new TPXIn;
        PXIn->show();
        QVERIFY(QTest::qWaitForWindowExposed(PXIn));
        PXIn->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(PXIn));
    }
    void DestroyWindows()
    {
        delete PXIn;
        PXIn = nullptr;
        delete PXout;
        PXout = nullptr;
    }

    // Enters the text as the user's entry, without the field's own checks.
    static void Enter(FieldId id, const char* text) { PXIn->FieldFor(id)->setText(QString::fromLatin1(text)); }

    // Answers the next file dialog with this file, without a person.
    static void Choose(const QString& path, QString* titleSeen = nullptr)
    {
        PXIn->ChooseFile = [path, titleSeen](QFileDialog& dialog) -> std::optional<QString> {
            if (titleSeen) *titleSeen = dialog.windowTitle();
            return path;
        };
    }

    QString currentPage() const { return PXIn->TabbedNotebook1->tabText(PXIn->TabbedNotebook1->currentIndex()); }

private slots:
    // Enter on a focused button presses it, on every button of the row.
    void enterPressesTheFocusedButton()
    {
        for (QPushButton* button : {PXIn->SaveInfo, PXIn->LoadInfo}) {
            int chosen = 0;
            PXIn->ChooseFile = [&chosen](QFileDialog&) -> std::optional<QString> {
                ++chosen;
                return std::nullopt;
            };
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            QCOMPARE(chosen, 1);
            QTest::keyClick(button, Qt::Key_Enter);
            QCOMPARE(chosen, 2);
        }
        // Crunch, first focus of the window, shows the report.
        bool shown = false;
        pravex::guitest::AnswerNextModal([&shown](QWidget* modal) {
            shown = modal == PXout;
            pravex::guitest::CloseModal(modal);
        });
        PXIn->Crunch->setFocus();
        QTest::keyClick(PXIn->Crunch, Qt::Key_Return);
        QVERIFY(pravex::guitest::WaitFor([&shown] { return shown; }));
    }

    // The defaults: the doubles nearest the decimals (0.95 is 3FEE666666666666,
    // 0.01 3F847AE147AE147B, 0.05 3FA999999999999A), protocol without
    // replacement, and every check passes.
    void defaults()
    {
        const pravex::Scenario s = PXIn->CurrentScenario();
        QCOMPARE(Bits(s.Sens()), Bits(0.5));
        QCOMPARE(Bits(s.Spec()), std::uint64_t{0x3FEE666666666666});
        QCOMPARE(Bits(s.Prev(1)), std::uint64_t{0x3F847AE147AE147B});
        QCOMPARE(Bits(s.Prev(2)), Bits(0.02));
        QCOMPARE(Bits(s.Prev(3)), Bits(0.03));
        QCOMPARE(Bits(s.Prev(4)), Bits(0.04));
        QCOMPARE(Bits(s.Prev(5)), std::uint64_t{0x3FA999999999999A});
        QCOMPARE(s.StartSam(), 10);
        QCOMPARE(s.StopSam(), 80);
        QCOMPARE(s.StepSam(), 10);
        QCOMPARE(s.PopSize(), 90);
        QCOMPARE(s.StartCut(), 1);
        QCOMPARE(s.StopCut(), 10);
        QCOMPARE(PXIn->Distributions->ItemIndex(), 1);
        QCOMPARE(PXIn->Distributions->Item(1)->text(), QStringLiteral("Sampling without replacement (hypergeometric pd)"));
        QCOMPARE(PXIn->Distributions->Item(0)->text(), QStringLiteral("Sampling with replacement (binomial pd)"));
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.500"));
        QCOMPARE(PXIn->StopCut->text(), QStringLiteral("10"));
        QVERIFY(pravex::CheckScenario(s).empty());
        QVERIFY(PXIn->ValidateInputs());
    }

    // The window and its model show the same scenario: what is typed and
    // clicked goes to the model, a scenario set in the model is shown, on
    // the page given.
    void windowShowsItsModel()
    {
        const pravex::Scenario before = PXIn->CurrentScenario();
        const auto page = static_cast<pravex::InputPage>(PXIn->TabbedNotebook1->currentIndex());
        QTest::keyClicks(PXIn->Spec, QStringLiteral("7"));
        QCOMPARE(PXIn->Model().Current().Text(FieldId::Spec), PXIn->Spec->EntryText());
        QTest::mouseClick(PXIn->Distributions->Item(0), Qt::LeftButton);
        QCOMPARE(PXIn->Model().Current().Distributions, 0);

        pravex::Scenario s = pravex::testsupport::WorkedBinomial("3", "4");
        s.Distributions = 1;
        PXIn->Model().Use(s, pravex::InputPage::CutPoints);
        for (const pravex::FieldSpec& spec : pravex::Fields())
            QCOMPARE(PXIn->FieldFor(spec.id)->EntryText(), s.Text(spec.id));
        QCOMPARE(PXIn->Distributions->ItemIndex(), 1);
        QCOMPARE(PXIn->TabbedNotebook1->currentIndex(), static_cast<int>(pravex::InputPage::CutPoints));
        PXIn->Model().Use(before, page);  // as the next tests expect the window
    }

    // The window's settings and layout at 96 dpi.
    void layout()
    {
        QCOMPARE(PXIn->windowTitle(), QStringLiteral("Pravex Input"));
        // The client area as designed, the menu bar above it.
        QCOMPARE(PXIn->Client->geometry(), QRect(QPoint(0, PXIn->MenuBar->height()), QSize(472, 357)));
        QCOMPARE(PXIn->MenuBar->geometry().top(), 0);
        QCOMPARE(PXIn->size(), QSize(472, 357 + PXIn->MenuBar->height()));
        QCOMPARE(PXIn->minimumSize(), PXIn->maximumSize());
        const QStringList pages{"Tests", "Sampling", "Prevalence", "Cut-points", "About"};
        QCOMPARE(PXIn->TabbedNotebook1->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i) QCOMPARE(PXIn->TabbedNotebook1->tabText(i), pages.at(i));
        QCOMPARE(currentPage(), QStringLiteral("Tests"));
        QCOMPARE(PXIn->focusWidget(), PXIn->Crunch);

        // Every control the design places, with the design's figures: the
        // boxes, the buttons, the captions at their text's own size, and the
        // headings, which keep their centre and widen where the caption
        // needs it.
        const Designed design[] = {
            {PXIn->TabbedNotebook1, {16, 8, 441, 289}},
            {PXIn->Panel2, {104, 64, 241, 145}},
            {PXIn->Sens, {144, 24, 49, 24}},
            {PXIn->Spec, {144, 96, 49, 24}},
            {PXIn->Panel1, {16, 40, 401, 113}},
            {PXIn->StartSam, {64, 16, 57, 24}},
            {PXIn->StopSam, {184, 16, 57, 24}},
            {PXIn->StepSam, {312, 16, 57, 24}},
            {PXIn->PopSize, {184, 56, 57, 24}},
            {PXIn->Distributions, {16, 176, 401, 65}},
            {PXIn->Panel3, {64, 48, 321, 193}},
            {PXIn->Prev1, {208, 24, 49, 24}},
            {PXIn->Prev2, {208, 56, 49, 24}},
            {PXIn->Prev3, {208, 88, 49, 24}},
            {PXIn->Prev4, {208, 120, 49, 24}},
            {PXIn->Prev5, {208, 152, 49, 24}},
            {PXIn->Panel4, {96, 72, 249, 129}},
            {PXIn->StartCut, {144, 32, 57, 24}},
            {PXIn->StopCut, {144, 80, 57, 24}},
            {PXIn->Memo1, {24, 24, 385, 201}},
            {PXIn->Exitbutton, {16, 312, 89, 33}, Fit::Exact, "Exit"},
            {PXIn->SaveInfo, {128, 312, 105, 33}, Fit::Exact, "Save Info"},
            {PXIn->LoadInfo, {248, 312, 105, 33}, Fit::Exact, "Load Info"},
            {PXIn->Crunch, {368, 312, 89, 33}, Fit::Exact, "Crunch"},
            {PXIn->Sensitivity, {20, 32, 0, 0}, Fit::OwnSize, "Sensitivity"},
            {PXIn->Specificity, {22, 104, 0, 0}, Fit::OwnSize, "Specificity"},
            {PXIn->StartSamL, {23, 24, 0, 0}, Fit::OwnSize, "Start"},
            {PXIn->StopSamL, {144, 25, 0, 0}, Fit::OwnSize, "Stop"},
            {PXIn->StepSamL, {272, 24, 0, 0}, Fit::OwnSize, "Step"},
            {PXIn->Label2, {72, 64, 0, 0}, Fit::OwnSize, "Population size"},
            {PXIn->Label5, {56, 88, 0, 0}, Fit::OwnSize, "(required for sampling without replacement)"},
            {PXIn->Prevalence1, {80, 25, 0, 0}, Fit::OwnSize, "Prevalence 1"},
            {PXIn->Prevalence2, {80, 58, 0, 0}, Fit::OwnSize, "Prevalence 2"},
            {PXIn->Prevalence3, {80, 89, 0, 0}, Fit::OwnSize, "Prevalence 3"},
            {PXIn->Prevalence4, {80, 121, 0, 0}, Fit::OwnSize, "Prevalence 4"},
            {PXIn->Prevalence5, {80, 152, 0, 0}, Fit::OwnSize, "Prevalence 5"},
            {PXIn->StartCutL, {24, 32, 0, 0}, Fit::OwnSize, "Start cut-point"},
            {PXIn->StopCutL, {24, 80, 0, 0}, Fit::OwnSize, "Stop cut-point"},
            {PXIn->Label1, {104, 24, 240, 16}, Fit::Wider, " Enter test sensitivity and specificity "},
            {PXIn->Label4, {128, 16, 178, 16}, Fit::Wider, " Enter sample sizes to test "},
            {PXIn->Label3, {128, 160, 168, 16}, Fit::Wider, " Select sampling protocol "},
            {PXIn->Label7, {128, 24, 206, 16}, Fit::Wider, " Enter prevalences to be tested "},
            {PXIn->Label13, {96, 24, 270, 16}, Fit::Wider, " Enter the range of cut-points to be tested "},
        };
        for (const Designed& d : design) QVERIFY2(pravex::guitest::DesignFault(d).isEmpty(), qPrintable(pravex::guitest::DesignFault(d)));

        // What the design leaves open, the sizes of the headings and
        // captions: a heading stays on its page, a caption inside its panel
        // and clear of every field there.
        for (QLabel* heading : {PXIn->Label1, PXIn->Label4, PXIn->Label3, PXIn->Label7, PXIn->Label13}) {
            QVERIFY2(heading->geometry().left() >= 0 && heading->geometry().right() < heading->parentWidget()->width(),
                     qPrintable(heading->objectName()));
            QCOMPARE(heading->palette().color(QPalette::Window), QColor(Qt::yellow));
        }
        for (QFrame* panel : {PXIn->Panel2, PXIn->Panel1, PXIn->Panel3, PXIn->Panel4}) {
            for (QLabel* caption : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                QVERIFY2(panel->rect().contains(caption->geometry()), qPrintable(caption->objectName()));
                for (NumericField* field : panel->findChildren<NumericField*>(Qt::FindDirectChildrenOnly))
                    QVERIFY2(!caption->geometry().intersects(field->geometry()),
                             qPrintable(caption->objectName() + QStringLiteral(" overlaps ") + field->objectName()));
            }
        }

        struct Button {
            QPushButton* button;
            const char* hint;
            bool bold;
        };
        const Button buttons[] = {
            {PXIn->Exitbutton, "Quit Pravex", false},
            {PXIn->SaveInfo, "Save input information", true},
            {PXIn->LoadInfo, "Load input information", true},
            {PXIn->Crunch, "Calculate and show results", false},
        };
        for (const Button& b : buttons) {
            QCOMPARE(b.button->toolTip(), QString::fromLatin1(b.hint));
            QCOMPARE(b.button->font().bold(), b.bold);
            QCOMPARE(b.button->font().pixelSize(), 13);
        }

        QVERIFY(PXIn->Memo1->isReadOnly());
        QCOMPARE(PXIn->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(PXIn->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(PXIn->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(PXIn->Memo1->font().pixelSize(), 11);
    }

    // The help text's outline: opening lines, the contents list with its
    // spellings, and the five sections in order.
    void helpText()
    {
        const QStringList lines = PXIn->Memo1->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 9), (QStringList{"PRAVEX VERSION 3", "", "Contents:", "1. Acknowlegments",
                                              "2. Is the herd or flock infected?", "3. Definitions",
                                              "4. About the program", "5. References", ""}));
        const QStringList headings{"1. Acknowledgments", "2. Is the herd or flock infected?", "3. Definitions",
                                   "4. About the program", "5. References"};
        qsizetype previous = 8;
        for (const QString& heading : headings) {
            const qsizetype at = lines.indexOf(heading, previous + 1);
            QVERIFY2(at > previous, qPrintable(heading));
            // Two blank lines before a section, one after its heading.
            QCOMPARE(lines.at(at - 1), QString());
            QCOMPARE(lines.at(at - 2), QString());
            QCOMPARE(lines.at(at + 1), QString());
            previous = at;
        }
        const QStringList terms{"Aggregate:", "Aggregate testing:", "Herd testing:", "Individual level test:",
                                "Sensitivity:", "Specificity:", "Aggregate (herd level) sensitivity:",
                                "Aggregate (herd level) specificity:", "Cut-point:",
                                "Low cut-point and high cut-point:", "Inconclusive aggregate test result:"};
        const qsizetype contentsEnd = 9;
        qsizetype term = lines.indexOf(QStringLiteral("3. Definitions"), contentsEnd);
        const qsizetype definitionsEnd = lines.indexOf(QStringLiteral("4. About the program"), contentsEnd);
        for (const QString& t : terms) {
            qsizetype at = term + 1;
            while (at < lines.size() && !lines.at(at).startsWith(t)) ++at;
            QVERIFY2(at < definitionsEnd, qPrintable(t));
            term = at;
        }
    }

    // Tab order on the form and within the pages.
    void tabOrder()
    {
        const QList<QWidget*> chain{PXIn->Sens, PXIn->Spec, PXIn->StartSam, PXIn->StopSam, PXIn->StepSam,
                                    PXIn->PopSize, PXIn->Distributions->Item(0), PXIn->Distributions->Item(1),
                                    PXIn->Prev1, PXIn->Prev2, PXIn->Prev3, PXIn->Prev4,
                                    PXIn->Prev5, PXIn->StartCut, PXIn->StopCut, PXIn->Memo1, PXIn->Crunch,
                                    PXIn->Exitbutton, PXIn->SaveInfo, PXIn->LoadInfo};
        QWidget* w = PXIn->TabbedNotebook1;
        QList<QWidget*> seen;
        // The chain holds every widget of the window, the dialogs' too.
        for (int guard = 0; guard < 10000 && seen.size() < chain.size(); ++guard) {
            w = w->nextInFocusChain();
            if (chain.contains(w)) seen << w;
        }
        QCOMPARE(seen, chain);
    }

    void checks_data()
    {
        QTest::addColumn<QStringList>("entries");  // field name, text, ...
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus");

        const QString cut = QStringLiteral("Cut-points");
        const QString sampling = QStringLiteral("Sampling");
        // The five checks' messages, in check order.
        const QString check1 = QStringLiteral("Start cut point is bigger than stop cut point!");
        const QString check2 = QStringLiteral("Stop cut point is bigger than sample size!");
        const QString check3 = QStringLiteral("Start sample size is bigger than stop sample size!");
        const QString check4 = QStringLiteral("Sample size will be larger than population size!");
        const QString check5 = QStringLiteral("Step sample size must be at least 1!");

        QTest::newRow("start cut above stop cut") << QStringList{"StartCut", "5", "StopCut", "3"} << 1
                                                  << QStringList{check1} << cut << "StopCut";
        QTest::newRow("equal values pass")
            << QStringList{"StartCut", "5", "StopCut", "5", "StartSam", "50", "StopSam", "50"} << 1 << QStringList{}
            << "Tests" << "Crunch";
        QTest::newRow("stop cut above stop sample") << QStringList{"StopCut", "90"} << 1 << QStringList{check2} << cut
                                                    << "StopCut";
        QTest::newRow("stop sample above herd, without replacement")
            << QStringList{"StopSam", "100"} << 1 << QStringList{check4} << sampling << "PopSize";
        QTest::newRow("stop sample above herd, with replacement")
            << QStringList{"StopSam", "100"} << 0 << QStringList{} << "Tests" << "Crunch";
        QTest::newRow("the stop sample itself, not the last size reached")
            << QStringList{"StartSam", "10", "StepSam", "20", "StopSam", "95"} << 1 << QStringList{check4}
            << sampling << "PopSize";
        QTest::newRow("checks 1 and 3 together")
            << QStringList{"StartCut", "5", "StopCut", "3", "StartSam", "50", "StopSam", "40"} << 1
            << QStringList{check1, check3} << sampling << "StopSam";
        QTest::newRow("step out of range reads 0") << QStringList{"StepSam", "0"} << 1 << QStringList{check5}
                                                   << sampling << "StepSam";
        QTest::newRow("stop cut out of range reads 0")
            << QStringList{"StopCut", "20000"} << 1 << QStringList{check1} << cut << "StopCut";
    }

    // Each firing check: a box with caption "Error", the stop icon and the
    // single button "&Retry"; then its page, then its field's focus; the
    // last one that fired wins.
    void checks()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, protocol);
        QFETCH(QStringList, messages);
        QFETCH(QString, page);
        QFETCH(QString, focus);

        for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
            auto* field = PXIn->findChild<NumericField*>(entries.at(i));
            QVERIFY(field);
            field->setText(entries.at(i + 1));
        }
        PXIn->Distributions->SetItemIndex(protocol);
        QList<CheckBoxSeen> seen;
        for (qsizetype i = 0; i < messages.size(); ++i) ExpectCheckBox(seen);

        QCOMPARE(PXIn->ValidateInputs(), messages.isEmpty());

        QCOMPARE(seen.size(), messages.size());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen.at(i).text, messages.at(i));
            QCOMPARE(seen.at(i).title, QStringLiteral("Error"));
            QCOMPARE(seen.at(i).icon, QMessageBox::Critical);
            QCOMPARE(seen.at(i).buttons, QStringList{QStringLiteral("&Retry")});
        }
        QCOMPARE(currentPage(), page);
        QVERIFY(PXIn->focusWidget());
        QCOMPARE(PXIn->focusWidget()->objectName(), focus);
    }

    // Crunch on the defaults: the ten-section report of BuildReport, byte for
    // byte, in the view; the output window shown modally with the hourglass
    // already gone.
    void crunchDefaults()
    {
        bool shown = false;
        bool cursorWhileShown = true;
        AnswerNextModal([&](QWidget* modal) {
            shown = modal == PXout;
            cursorWhileShown = QApplication::overrideCursor() != nullptr;
            PXout->ResumeClick();
        });
        PXIn->Crunch->click();
        QVERIFY(shown);
        QVERIFY(!cursorWhileShown);
        QVERIFY(!QApplication::overrideCursor());
        const std::string golden = pravex::testsupport::GoldenText(pravex::testsupport::kGoldenDefault);
        QCOMPARE(ViewText(), golden);
        QCOMPARE(PXout->Memo1->Text(), golden);
        int sections = 0;
        for (std::size_t i = 0; i < PXout->Lines().Count(); ++i)
            if (PXout->Lines().Line(i).rfind("Assumptions: Cut-point = ", 0) == 0) ++sections;
        QCOMPARE(sections, 10);
        QCOMPARE(PXout->Lines().Line(0), std::string("Pravex version 3"));
        QCOMPARE(PXIn->CurrentCut, pravex::Count{10});
    }

    // The second Crunch replaces the first report whole.
    void crunchTwiceReplaces()
    {
        AnswerNextModal([](QWidget*) { PXout->ResumeClick(); });
        PXIn->CrunchClick();
        const std::string first = ViewText();

        Enter(FieldId::StopCut, "3");
        PXIn->Distributions->SetItemIndex(0);
        AnswerNextModal([](QWidget*) { PXout->ResumeClick(); });
        PXIn->CrunchClick();
        const std::string second = ViewText();
        QCOMPARE(second, ReferenceText(PXIn->CurrentScenario()));
        QVERIFY(second != first);
        QVERIFY(second.find("Sampling with replacement") != std::string::npos);
        QVERIFY(second.find("Sampling without replacement") == std::string::npos);
    }

    // A failing check builds nothing and shows no output window (the
    // watchdog would report it).
    void crunchStopsAtACheck()
    {
        AnswerNextModal([](QWidget*) { PXout->ResumeClick(); });
        PXIn->CrunchClick();
        const std::string before = ViewText();
        Enter(FieldId::StartCut, "7");
        Enter(FieldId::StopCut, "6");
        auto box = pravex::guitest::ExpectMessageBoxPressing(QStringLiteral("Start cut point is bigger than stop cut point!"),
                                            QStringLiteral("Retry"));
        PXIn->CrunchClick();
        QVERIFY(box->matched);
        QCOMPARE(ViewText(), before);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A report that cannot fit the view fails at once, before anything is
    // computed: the view keeps what it held, and the message says how many
    // lines the report needs and about how many fit (both counted here from
    // the reference report's own lines and bytes).
    void reportTooLargeFailsAtOnce()
    {
        DestroyWindows();
        constexpr std::size_t kSmallView = 2000;
        CreateWindows(kSmallView);
        const std::size_t countBefore = PXout->Lines().Count();
        const std::string firstBefore = countBefore ? PXout->Lines().Line(0) : std::string();

        const std::string reference = ReferenceText(pravex::Scenario());
        std::uint64_t referenceLines = 0;
        for (char c : reference) referenceLines += c == '\n';
        const std::uint64_t fitting = kSmallView * referenceLines / reference.size();
        QVERIFY(fitting > 0 && fitting < referenceLines);

        auto box = ExpectMessageBox(QStringLiteral("(no exact text)"));
        PXIn->CrunchClick();
        QVERIFY(box->seen);
        const QStringList parts = box->text.split(QLatin1Char('\n'));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0), QStringLiteral("Unable to insert a line"));
        QVERIFY2(parts.at(1).contains(QStringLiteral("needs %1 lines").arg(QLocale().toString(qulonglong{referenceLines}))),
                 qPrintable(parts.at(1)));
        QVERIFY2(parts.at(1).contains(QStringLiteral("about %1.").arg(QLocale().toString(qulonglong{fitting}))),
                 qPrintable(parts.at(1)));
        QVERIFY(parts.at(1).contains(QStringLiteral("fewer cut-points or fewer sample sizes")));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(PXout->Lines().Count(), countBefore);
        if (countBefore) QCOMPARE(PXout->Lines().Line(0), firstBefore);
        QVERIFY(!PXout->isVisible());
    }

    // The too-large box's counts grouped in thousands as the user's locale
    // groups them; the rest of its text stays as it is.
    void tooLargeCountsGroupedByLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("fitting");
        // 2,400,000 lines of 120,000,000 bytes; 1,000,000 bytes hold 20,000 lines.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "2,400,000" << "20,000";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "2.400.000" << "20.000";
        QTest::newRow("C") << QLocale::c() << "2400000" << "20000";
    }
    void tooLargeCountsGroupedByLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, lines);
        QFETCH(QString, fitting);
        const QLocale before;
        QLocale::setDefault(locale);
        const QString text = ReportJob::TooLargeMessage({2'400'000, 120'000'000}, 1'000'000);
        QLocale::setDefault(before);
        QCOMPARE(text, QStringLiteral("Unable to insert a line\nThe report needs %1 lines, but the output view holds "
                                      "only about %2. Choose fewer cut-points or fewer sample sizes (a narrower range "
                                      "or a larger step).")
                           .arg(lines, fitting));
    }

    // A report that fits exactly is computed and shown.
    void reportThatJustFits()
    {
        const std::string reference = ReferenceText(pravex::Scenario());
        DestroyWindows();
        CreateWindows(reference.size());
        AnswerNextModal([](QWidget*) { PXout->ResumeClick(); });
        PXIn->CrunchClick();
        QCOMPARE(ViewText(), reference);
    }

    // A long report (sample sizes 1 to 10000 by 1, herd 10000, cut-points 1
    // to 150: 1.5 million lines) held by a gate in its progress report, on
    // every CPU the test may use and confined to one (with Qt's global pool
    // of one thread, which the box's painting needs: a job run there would
    // hold the paint until it ended): the progress box shows, paints and
    // says which row is under way; Cancel or Escape ends
    // the job once the engine goes on (no output window, no error box, the
    // cursor restored, the window usable again). No time bound: the job
    // stays held until the box has answered. The job's threads are one
    // fewer than the CPUs, at least one, and not the window's.
    void cancelLongReport_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("oneCpu");
        QTest::newRow("Cancel button") << false << false;
        QTest::newRow("Escape") << true << false;
        QTest::newRow("Cancel button, one CPU") << false << true;
        QTest::newRow("Escape, one CPU") << true << true;
    }

    void cancelLongReport()
    {
        QFETCH(bool, byEscape);
        QFETCH(bool, oneCpu);
        std::optional<pravex::testsupport::ConfinedTo> confined;
        std::optional<GlobalPoolOf> pool;
        if (oneCpu) {
            confined.emplace(1);
            QVERIFY2(confined->Active(), "cannot confine the test to one CPU");
            pool.emplace(1);  // as Qt sizes it in a program started on one CPU
        }
        Enter(FieldId::StartSam, "1");
        Enter(FieldId::StopSam, "10000");
        Enter(FieldId::StepSam, "1");
        Enter(FieldId::PopSize, "10000");
        Enter(FieldId::StartCut, "1");
        Enter(FieldId::StopCut, "150");
        PXIn->Distributions->SetItemIndex(1);
        const unsigned expectedThreads = pravex::WindowJobThreads();
        if (oneCpu) QCOMPARE(expectedThreads, 1u);
        const CountedThreads counted;
        pravex::guitest::ReportGate gate;
        PXIn->ReportGate = [&gate](const pravex::ReportProgress& p) { gate.Hold(p); };
        QString label, expectedLabel, cancelText;
        bool cursorWhileShown = false;
        int paints = 0;
        AnswerNextModal([&](QWidget* modal) {
            auto* progress = qobject_cast<QProgressDialog*>(modal);
            if (!progress) return pravex::guitest::CloseModal(modal);
            pravex::guitest::PaintCounter counter;
            progress->installEventFilter(&counter);
            progress->update();
            const pravex::ReportProgress held = gate.Held();
            expectedLabel = QStringLiteral("Computing the report: section %1 of 150, row %2 of 10000")
                                .arg(held.sectionsDone + 1)
                                .arg(held.rowsDone);
            // Painted with the label of the progress held, while the job holds.
            while (counter.paints == 0 || progress->labelText() != expectedLabel) QTest::qWait(1);
            paints = counter.paints;
            progress->removeEventFilter(&counter);
            label = progress->labelText();
            cursorWhileShown = QApplication::overrideCursor() != nullptr;
            auto* button = progress->findChild<QPushButton*>();
            if (button) cancelText = button->text();
            if (byEscape)
                QTest::keyClick(progress, Qt::Key_Escape);
            else if (button)
                button->click();  // as the user does: it signals canceled()
            gate.Release();
        });
        PXIn->CrunchClick();
        PXIn->ReportGate = nullptr;
        gate.Release();
        QVERIFY(paints > 0);
        QCOMPARE(label, expectedLabel);
        QVERIFY2(gate.Held().rowsDone > 0, "the progress held names a row under way");
        QCOMPARE(cancelText, QStringLiteral("Cancel"));
        QVERIFY(cursorWhileShown);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!PXout->isVisible());
        QVERIFY(gate.OffTheWindowsThread());
        // One thread asked for: the writing thread computes, none is started.
        QCOMPARE(counted.Started(), expectedThreads > 1 ? static_cast<int>(expectedThreads) : 0);
        QVERIFY(PXout->Lines().Count() < 1'000'000u);  // cancelled, not completed

        // The window goes on as before: a small report afterwards is whole.
        Enter(FieldId::StopSam, "20");
        Enter(FieldId::StopCut, "2");
        AnswerNextModal([](QWidget*) { PXout->ResumeClick(); });
        PXIn->CrunchClick();
        QCOMPARE(ViewText(), ReferenceText(PXIn->CurrentScenario()));
    }

    // The menus' titles and items with their mnemonics; every shortcut,
    // pressed in the window, reaches its action.
    void menus()
    {
        QStringList titles;
        for (QAction* menu : PXIn->MenuBar->actions()) titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&Tools", "&Help"}));
        const QList<QAction*> file = PXIn->MenuBar->actions().front()->menu()->actions();
        QStringList items;
        for (QAction* item : file) items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(items, (QStringList{"&Crunch", "-", "&Load Info...", "&Save Info...", "-", "&Recent scenarios", "-",
                                     "E&xit"}));

        int chosen = 0;
        QString title;
        PXIn->ChooseFile = [&](QFileDialog& dialog) -> std::optional<QString> {
            ++chosen;
            title = dialog.windowTitle();
            return std::nullopt;
        };
        QTest::keyClick(PXIn->Sens, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(chosen, 1);
        QCOMPARE(title, QStringLiteral("Load a Stored Scenario"));
        QTest::keyClick(PXIn->Crunch, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(chosen, 2);
        QCOMPARE(title, QStringLiteral("Save Current Scenario"));

        // F1: the help text on its page.
        QTest::keyClick(PXIn->Crunch, Qt::Key_F1);
        QCOMPARE(currentPage(), QStringLiteral("About"));
        QVERIFY(WaitFor([] { return QApplication::focusWidget() == static_cast<QWidget*>(PXIn->Memo1); }));

        // Ctrl+D asks for the design window once something listens.
        int designs = 0;
        connect(PXIn, &TPXIn::DesignRequested, PXIn, [&designs] { ++designs; });
        PXIn->SelectPage(pravex::InputPage::Tests);
        QTest::keyClick(PXIn->Sens, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(designs, 1);

        // Ctrl+Q reaches Exit (whose ending of the run the start-up test
        // sees; here it would end every event loop the later tests start).
        QObject::disconnect(PXIn->ExitAction, nullptr, PXIn, nullptr);
        QSignalSpy exits(PXIn->ExitAction, &QAction::triggered);
        QTest::keyClick(PXIn->Crunch, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exits.count(), 1);

        // Ctrl+R crunches as the button does: the output window opens.
        bool crunched = false;
        AnswerNextModal([&crunched](QWidget* modal) {
            crunched = modal == PXout;
            PXout->ResumeClick();
        });
        QTest::keyClick(PXIn->Sens, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(crunched);
    }

    // Alt and a menu's mnemonic opens it.
    void menuMnemonics()
    {
        QVERIFY2(pravex::guitest::MnemonicClash(PXIn).isEmpty(), qPrintable(pravex::guitest::MnemonicClash(PXIn)));
        QTest::keyClick(PXIn->Crunch, Qt::Key_H, Qt::AltModifier);
        QMenu* help = PXIn->MenuBar->actions().at(2)->menu();
        QVERIFY(WaitFor([help] { return help->isVisible(); }));
        help->close();
    }

    // Alt and a menu's mnemonic in a field with a bad entry opens the menu:
    // the menu bar taking the keys is not leaving the field, so no box shows
    // then; it shows when the focus moves on to another control.
    void menuFromABadFieldOpensTheMenu_data()
    {
        QTest::addColumn<bool>("red");  // the field shows its error colours already
        QTest::addColumn<QString>("after");  // what the user does once the menu is open
        QTest::newRow("red field, menu closed: back in the field") << true << "close";
        QTest::newRow("bad entry typed, menu closed: back in the field") << false << "close";
        QTest::newRow("red field, a menu command moves on") << true << "command";
    }

    void menuFromABadFieldOpensTheMenu()
    {
        QFETCH(bool, red);
        QFETCH(QString, after);
        NumericField* field = PXIn->Sens;
        PXIn->SelectPage(pravex::InputPage::Tests);
        field->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        field->setText(QStringLiteral("1.5"));
        if (red) field->MarkError();
        QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
        QMenu* file = PXIn->MenuBar->actions().at(0)->menu();
        QVERIFY(WaitFor([file] { return file->isVisible(); }));
        QTest::qWait(20);  // a box would show now, and the watchdog would fail the test
        QVERIFY(file->isVisible());
        if (after == "close") {
            QTest::keyClick(file, Qt::Key_Escape);  // the menu
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the menu bar
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
            QTest::qWait(20);
            QCOMPARE(field->InError(), red);
            // Leaving it for another control now shows the box, once.
            auto box = ExpectMessageBox(QString::fromStdString(field->ErrorMessage()));
            PXIn->Crunch->setFocus(Qt::TabFocusReason);
            QVERIFY(WaitFor([&] { return box->seen; }));
            QVERIFY2(box->matched, qPrintable(box->text));
        } else {
            // A command that puts the focus on another control: the field is
            // left then, and says so.
            auto box = ExpectMessageBox(QString::fromStdString(field->ErrorMessage()));
            file->close();
            PXIn->Spec->setFocus(Qt::OtherFocusReason);
            QVERIFY(WaitFor([&] { return box->seen; }));
            QVERIFY2(box->matched, qPrintable(box->text));
        }
        QVERIFY(field->InError());
        QTest::qWait(20);  // and no second box
    }

    // Help > About shows a box of our own with the program's version (the
    // project's, CMakeLists.txt), as often as asked; the About window of
    // start-up is never shown again.
    void aboutAgain()
    {
        for (int i = 0; i < 2; ++i) {
            auto seen = pravex::guitest::ExpectMessageBox(QStringLiteral("Pravex version 3.0.0"));
            PXIn->AboutAction->trigger();
            QVERIFY(seen->seen && seen->matched);
            QCOMPARE(seen->title, QStringLiteral("About Pravex"));
            QCOMPARE(seen->informativeText, QStringLiteral("%1\n%2\n%3").arg(QLatin1String(kAboutDescription),
                                                                             QLatin1String(kAboutNotice),
                                                                             QLatin1String(kAboutLicence)));
            QVERIFY(!PXAbout || !PXAbout->isVisible());
        }
    }

    // Enter in an entry field runs Crunch.
    void enterInAFieldCrunches()
    {
        for (NumericField* field : {PXIn->Sens, PXIn->StopCut}) {
            PXIn->SelectPage(field == PXIn->Sens ? pravex::InputPage::Tests : pravex::InputPage::CutPoints);
            field->setFocus();
            bool shown = false;
            AnswerNextModal([&shown](QWidget* modal) {
                shown = modal == PXout;
                pravex::guitest::CloseModal(modal);
            });
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(WaitFor([&shown] { return shown; }));
        }
    }

    // Recent scenarios: saved and loaded files, most recent first, five at
    // most, each once; kept in the test's settings folder, so that a new
    // window (a new run) lists them and loads one from the File menu.
    void recentScenariosSurviveARestart()
    {
        QStringList paths;
        for (int i = 0; i < 6; ++i) {
            paths << TempPath(QStringLiteral("s%1.PVX").arg(i));
            Enter(FieldId::Sens, QByteArray::number(0.15 + 0.1 * i, 'f', 2).constData());
            Choose(paths.back());
            PXIn->SaveInfoClick();
        }
        Choose(paths.at(3));
        PXIn->LoadInfoClick();  // loaded again: to the head, not twice
        QVERIFY(QFile::exists(ConfigPath() + QStringLiteral("/Pravex/Pravex.conf")));

        DestroyWindows();
        CreateWindows();
        QStringList shown;
        QList<QAction*> items = PXIn->RecentMenu->actions();
        for (QAction* item : items) shown << item->text();
        QCOMPARE(shown, (QStringList{"&1 " + paths.at(3), "&2 " + paths.at(5), "&3 " + paths.at(4),
                                      "&4 " + paths.at(2), "&5 " + paths.at(1)}));
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.500"));  // the default: nothing loaded at start
        items.at(2)->trigger();
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.550"));  // s4.PVX
        items.at(0)->trigger();
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.450"));  // s3.PVX
        QCOMPARE(PXIn->ScenarioName(), QStringLiteral("s3.PVX"));

        // A file gone since leaves the list when it fails to open; one that
        // exists but cannot be read (too short) stays.
        QVERIFY(QFile::remove(paths.at(5)));
        WriteBytes(paths.at(4), QByteArray("short"));
        for (int i : {1, 2}) {
            AnswerNextModal([](QWidget* modal) { pravex::guitest::CloseModal(modal); });
            items.at(i)->trigger();  // s5.PVX, then s4.PVX
            QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.450"));  // nothing loaded
        }
        QCOMPARE(pravex::RecentScenarios(), (QStringList{paths.at(3), paths.at(4), paths.at(2), paths.at(1)}));
    }

    // Each dialog starts where it was last used, in this run and the next;
    // one never used starts in the folder of the latest scenario, and with
    // no scenario yet in the documents folder.
    void dialogsStartInTheirLastFolder()
    {
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        const QString saved = TempPath(QStringLiteral("saved")), loaded = TempPath(QStringLiteral("loaded"));
        for (const QString& folder : {documents, saved, loaded}) QVERIFY(QDir().mkpath(folder));
        auto startsIn = [](const std::function<void()>& open) {
            auto folder = std::make_shared<QString>();
            AnswerNextModal([folder](QWidget* modal) {
                if (auto* dialog = qobject_cast<QFileDialog*>(modal)) *folder = dialog->directory().absolutePath();
                pravex::guitest::CloseModal(modal);
            });
            open();
            return *folder;
        };
        QCOMPARE(startsIn([] { PXIn->LoadInfoClick(); }), documents);

        Choose(saved + QStringLiteral("/a.PVX"));
        PXIn->SaveInfoClick();
        WriteBytes(loaded + QStringLiteral("/b.PVX"), ReadBytes(saved + QStringLiteral("/a.PVX")));
        Choose(loaded + QStringLiteral("/b.PVX"));
        PXIn->LoadInfoClick();

        DestroyWindows();
        CreateWindows();
        QCOMPARE(startsIn([] { PXIn->SaveInfoClick(); }), saved);
        QCOMPARE(startsIn([] { PXIn->LoadInfoClick(); }), loaded);
        QCOMPARE(startsIn([] { PXout->SaveClick(); }), loaded);  // the report's: the latest scenario's
    }

    // Save writes the 80-byte record (the defaults: 0.5 is 00 00 00 00 00 00
    // E0 3F); Load gives back every field and keeps the protocol.
    void saveThenLoad()
    {
        const QString path = TempPath(QStringLiteral("defaults.PVX"));
        QString title;
        Choose(path, &title);
        PXIn->SaveInfoClick();
        QCOMPARE(title, QStringLiteral("Save Current Scenario"));
        const QByteArray bytes = ReadBytes(path);
        QCOMPARE(bytes.size(), 80);
        QCOMPARE(bytes.left(8), QByteArray::fromHex("000000000000E03F"));
        auto int32At = [&bytes](int offset) {
            std::int32_t v;
            std::memcpy(&v, bytes.constData() + offset, 4);
            return v;
        };
        QCOMPARE(int32At(16), 10);
        QCOMPARE(int32At(20), 80);
        QCOMPARE(int32At(24), 10);
        QCOMPARE(int32At(28), 90);
        QCOMPARE(int32At(72), 1);
        QCOMPARE(int32At(76), 10);

        // Another scenario, saved and loaded back into changed fields.
        const char* entries[][2] = {{"Sens", "0.9"}, {"Spec", "0.875"}, {"StartSam", "5"},   {"StopSam", "300"},
                                    {"StepSam", "7"}, {"PopSize", "400"}, {"Prev1", "0.1"},  {"Prev2", "0.25"},
                                    {"Prev3", "0.333"}, {"Prev4", "1"},   {"Prev5", "0"},    {"StartCut", "2"},
                                    {"StopCut", "12"}};
        for (const auto& e : entries) PXIn->findChild<NumericField*>(QString::fromLatin1(e[0]))->setText(e[1]);
        PXIn->Distributions->SetItemIndex(0);
        const pravex::Scenario saved = PXIn->CurrentScenario();
        const QString other = TempPath(QStringLiteral("other.PVX"));
        Choose(other);
        PXIn->SaveInfoClick();
        QCOMPARE(ReadBytes(other), Encoded(pravex::RecordFromScenario(saved)));

        for (const pravex::FieldSpec& spec : pravex::Fields()) PXIn->FieldFor(spec.id)->setText(QStringLiteral("1"));
        PXIn->Distributions->SetItemIndex(1);
        Choose(other);
        PXIn->LoadInfoClick();
        const pravex::Scenario loaded = PXIn->CurrentScenario();
        for (const pravex::FieldSpec& spec : pravex::Fields()) {
            if (spec.kind == pravex::FieldKind::Real)
                QCOMPARE(Bits(loaded.ReadReal(spec.id)), Bits(saved.ReadReal(spec.id)));
            else
                QCOMPARE(loaded.ReadInt(spec.id), saved.ReadInt(spec.id));
        }
        QCOMPARE(PXIn->Distributions->ItemIndex(), 1);
    }

    // The dialogs as designed, their titles after showing, and the file name
    // kept for the next showing.
    void dialogs()
    {
        QFileDialog* save = &PXIn->SaveDialog();
        QCOMPARE(save->windowTitle(), QStringLiteral("Save Current Scenario"));
        QCOMPARE(save->nameFilters(), QStringList{QStringLiteral("Pravex scenario (*.PVX)")});
        QCOMPARE(save->defaultSuffix(), QStringLiteral("PVX"));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
        QFileDialog* open = &PXIn->OpenDialog();
        QCOMPARE(open->nameFilters(), QStringList{QStringLiteral("Pravec data (*.PVX)")});
        QCOMPARE(open->defaultSuffix(), QStringLiteral("PVX"));
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);

        const QString path = TempPath(QStringLiteral("s.PVX"));
        Choose(path);
        PXIn->SaveInfoClick();

        // A cancelled load changes neither the title nor a field.
        PXIn->ChooseFile = [](QFileDialog&) -> std::optional<QString> { return std::nullopt; };
        Enter(FieldId::Sens, "0.7");
        PXIn->LoadInfoClick();
        QCOMPARE(open->windowTitle(), QStringLiteral("Load a Stored Scenario"));
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.7"));

        QString first;
        Choose(path, &first);
        PXIn->LoadInfoClick();
        QCOMPARE(first, QStringLiteral("Load a Stored Scenario"));
        QCOMPARE(open->windowTitle(), QStringLiteral("Load A Stored Scenario"));
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.500"));
        QCOMPARE(open->selectedFiles().value(0), path);
        QCOMPARE(save->selectedFiles().value(0), path);
    }

    // The real save dialog, answered as a user would: a name typed without
    // an extension gets "PVX".
    void saveDialogAddsTheExtension()
    {
        const QString typed = TempPath(QStringLiteral("typed"));
        const QString folder = TempDir().path();
        AnswerNextModal([folder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return pravex::guitest::CloseModal(modal);
            dialog->setDirectory(folder);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) return pravex::guitest::CloseModal(modal);
            name->setText(QStringLiteral("typed"));
            QMetaObject::invokeMethod(dialog, "accept");  // what its Save button does
        });
        PXIn->SaveInfoClick();
        QCOMPARE(ReadBytes(typed + QStringLiteral(".PVX")).size(), 80);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty name: no file at all
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");  // under the file's name
        QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("File not found")
                                      << QString::fromLocal8Bit(std::strerror(ENOENT));  // in the user's language
        QTest::newRow("empty file") << QByteArray() << true << QStringLiteral("Read beyond end of file")
                                    << QStringLiteral("the file holds 0 bytes, a scenario 80");
        QTest::newRow("79 bytes") << QByteArray(79, '\0') << true << QStringLiteral("Read beyond end of file")
                                  << QStringLiteral("the file holds 79 bytes, a scenario 80");
    }

    // A failed load shows the run time's message, the file and the cause,
    // and changes no field.
    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        const QString path = TempPath(QStringLiteral("bad.PVX"));
        if (exists) WriteBytes(path, content);
        Enter(FieldId::Sens, "0.25");
        Enter(FieldId::StopCut, "9");
        const pravex::Scenario before = PXIn->CurrentScenario();
        Choose(path);
        auto box = ExpectMessageBox(message);
        PXIn->LoadInfoClick();
        QVERIFY2(box->matched, qPrintable(box->text));
        QCOMPARE(box->informativeText, path + QLatin1Char('\n') + cause);
        for (const pravex::FieldSpec& spec : pravex::Fields())
            QCOMPARE(PXIn->FieldFor(spec.id)->EntryText(), before.Text(spec.id));
    }

    // A FIFO is refused at once: Load Info never waits for a writer on the
    // window's thread. The file's name stands under the message.
    void loadRefusesAFifoWithoutWaiting()
    {
        const QString path = TempPath(QStringLiteral("pipe.PVX"));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
        Enter(FieldId::Sens, "0.25");
        const pravex::Scenario before = PXIn->CurrentScenario();
        // A writer that a waiting load would meet, and read an empty file from.
        std::thread writer([name] { ::close(::open(name.constData(), O_WRONLY)); });
        Choose(path);
        auto box = ExpectMessageBox(QStringLiteral("File access denied: it is a FIFO, not a regular file"));
        PXIn->LoadInfoClick();
        const int release = ::open(name.constData(), O_RDONLY | O_NONBLOCK);  // the writer's partner, now or later
        writer.join();
        ::close(release);
        QVERIFY2(box->matched, qPrintable(box->text));
        QCOMPARE(box->informativeText, path);
        for (const pravex::FieldSpec& spec : pravex::Fields())
            QCOMPARE(PXIn->FieldFor(spec.id)->EntryText(), before.Text(spec.id));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");  // under the file's name, if any
        QTest::newRow("FIFO that nobody reads") << "fifo" << QStringLiteral("File access denied: nobody reads the FIFO")
                                                << QString();
        QTest::newRow("file the user may not write") << "read-only" << QStringLiteral("File access denied")
                                                     << QStringLiteral("the file is read-only");
    }

    // Save Info refuses at once, shows the file's name under the message, and
    // leaves the target as it was.
    void saveRefusals()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        const QString path = TempPath(QStringLiteral("kept.PVX"));
        const QByteArray name = QFile::encodeName(path);
        std::optional<pravex::testsupport::AsOrdinaryUser> user;
        if (how == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
        } else {
            // Anyone may make files in the folder: only the file's own mode refuses.
            WriteBytes(path, "old record");
            QCOMPARE(::chmod(QFile::encodeName(TempDir().path()).constData(), 0777), 0);
            QCOMPARE(::chmod(name.constData(), 0444), 0);
            user.emplace();
            QVERIFY2(user->Bound(), "cannot act as the user nobody");
        }
        Choose(path);
        auto box = ExpectMessageBox(message);
        PXIn->SaveInfoClick();
        user.reset();
        QVERIFY2(box->matched, qPrintable(box->text));
        QCOMPARE(box->informativeText, cause.isEmpty() ? path : path + QLatin1Char('\n') + cause);
        struct stat info{};
        QCOMPARE(::lstat(name.constData(), &info), 0);
        if (how == "fifo") {
            QVERIFY(S_ISFIFO(info.st_mode));
        } else {
            QCOMPARE(ReadBytes(path), QByteArray("old record"));
        }
        QCOMPARE(QDir(TempDir().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kept.PVX")});
    }

    // The write semantics on loading: 70000 loads as its low 16
    // bits 4464, 0.12345 as 0.123, StopCut 20000 stays in the field and reads
    // 0; a longer file loads its first 80 bytes.
    void loadWriteSemantics()
    {
        pravex::ScenarioRecord record = pravex::RecordFromScenario(pravex::Scenario());
        record.StartSam = 70000;
        record.Sens = 0.12345;
        record.StopCut = 20000;
        const QString path = TempPath(QStringLiteral("odd.PVX"));
        WriteBytes(path, Encoded(record) + QByteArray(20, 'x'));
        Choose(path);
        auto box = ExpectMessageBox(path + QStringLiteral(
                                               "\nThese fields hold a value outside their range and read as 0 until "
                                               "it is corrected:\nStop cut-point: 20000 (a whole number from 1 to 10000)"));
        PXIn->LoadInfoClick();
        QVERIFY2(box->matched, qPrintable(box->text));
        QCOMPARE(PXIn->StartSam->text(), QStringLiteral("4464"));
        QCOMPARE(PXIn->StartSam->ReadInt(), 4464);
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("0.123"));
        QCOMPARE(Bits(PXIn->Sens->ReadReal()), Bits(0.123));
        QCOMPARE(PXIn->StopCut->text(), QStringLiteral("20000"));
        QCOMPARE(PXIn->StopCut->ReadInt(), 0);
        QCOMPARE(PXIn->Spec->text(), QStringLiteral("0.950"));
    }

    // Any file of 80 bytes or more loads as before (a text file too), and
    // then every field whose value lies outside its range shows its error
    // colours, named in one box; the first one's page is shown.
    void loadMarksFieldsOutOfRange()
    {
        const QString path = TempPath(QStringLiteral("notes.txt"));
        QByteArray text("Herd 12: sampled in May, all negative. Herd 13: two reactors, retest in June please.\n");
        QVERIFY(text.size() >= 80);
        WriteBytes(path, text);
        PXIn->SelectPage(pravex::InputPage::About);
        Choose(path);
        auto box = ExpectMessageBox(QString());
        PXIn->LoadInfoClick();
        QVERIFY(box->seen);
        QVERIFY(box->text.startsWith(path + QStringLiteral("\nThese fields hold a value outside their range")));
        // Each field as a load has always written it, judged by its own rules.
        pravex::Scenario loaded;
        pravex::ApplyRecord(pravex::DecodeRecord(reinterpret_cast<const unsigned char*>(text.constData())), loaded);
        std::vector<FieldId> refused;
        for (const pravex::FieldSpec& spec : pravex::Fields()) {
            NumericField* field = PXIn->FieldFor(spec.id);
            QCOMPARE(field->text(), QString::fromStdString(loaded.Text(spec.id)).left(field->maxLength()));
            const bool out = pravex::ParseEntry(spec, field->EntryText()).status != pravex::EntryStatus::Valid;
            if (out) refused.push_back(spec.id);
            QCOMPARE(field->InError(), out);
            QCOMPARE(field->palette().color(QPalette::Base) == QColor(Qt::red), out);
            const QString line = QStringLiteral("\n%1: ").arg(QLatin1String(pravex::FieldTitle(spec.id)));
            QCOMPARE(box->text.contains(line), out);
        }
        QVERIFY(refused.size() >= 2);
        QCOMPARE(PXIn->TabbedNotebook1->currentIndex(), static_cast<int>(pravex::FieldPage(refused.front())));
    }

    // The load's message named the red fields: leaving one unedited (here by
    // a click on another page's tab, which takes the focus from the page
    // going out of sight) shows no second box; once edited, leaving it with
    // a bad entry shows the box again.
    void loadedRedFieldsAreNotReportedTwice()
    {
        pravex::ScenarioRecord record = pravex::RecordFromScenario(pravex::Scenario());
        record.StopCut = 20000;
        record.Sens = 7;
        const QString path = TempPath(QStringLiteral("odd.PVX"));
        WriteBytes(path, Encoded(record));
        Choose(path);
        auto loaded = ExpectMessageBox(QString());
        PXIn->LoadInfoClick();
        QVERIFY(loaded->seen);
        QVERIFY2(loaded->text.contains(QStringLiteral("\nSensitivity: 7.000")), qPrintable(loaded->text));
        PXIn->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(PXIn));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(PXIn->Sens));
        QCOMPARE(currentPage(), QStringLiteral("Tests"));

        QTabBar* tabs = PXIn->TabbedNotebook1->tabBar();
        const int cutPoints = static_cast<int>(pravex::InputPage::CutPoints);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(cutPoints).center());
        QCOMPARE(PXIn->TabbedNotebook1->currentIndex(), cutPoints);
        QVERIFY(QApplication::focusWidget() != PXIn->Sens);
        PXIn->StopCut->setFocus(Qt::OtherFocusReason);
        PXIn->Crunch->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);  // a box would show now, and the watchdog would fail the test
        QVERIFY(PXIn->Sens->InError());
        QVERIFY(PXIn->StopCut->InError());

        PXIn->SelectPage(pravex::InputPage::Tests);
        PXIn->Sens->setFocus(Qt::OtherFocusReason);
        PXIn->Sens->setCursorPosition(0);
        QTest::keyClick(PXIn->Sens, Qt::Key_8);  // still out of range
        QCOMPARE(PXIn->Sens->text(), QStringLiteral("8.000"));
        auto box = ExpectMessageBox(QString::fromStdString(PXIn->Sens->ErrorMessage()));
        PXIn->Crunch->setFocus(Qt::TabFocusReason);
        QVERIFY(WaitFor([&] { return box->seen; }));
        QVERIFY2(box->matched, qPrintable(box->text));
    }

    void crunchRefusesEntryErrors_data()
    {
        QTest::addColumn<QStringList>("entries");  // field name, text, ...
        QTest::addColumn<QString>("named");        // the field whose box shows
        QTest::addColumn<QString>("page");
        QTest::newRow("out of range on the page shown") << QStringList{"Sens", "1.5"} << "Sens" << "Tests";
        QTest::newRow("not a number on another page") << QStringList{"StopCut", "1 0"} << "StopCut" << "Cut-points";
        QTest::newRow("two: the first in the file's order")
            << QStringList{"Prev5", "2", "StepSam", "0"} << "StepSam" << "Sampling";
    }

    // A field holding an entry out of range or not a number is not computed
    // as 0: Crunch shows its box with its name and range, selects its page,
    // focuses it, and builds no report.
    void crunchRefusesEntryErrors()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, named);
        QFETCH(QString, page);
        const std::string before = ViewText();
        for (int i = 0; i < entries.size(); i += 2)
            PXIn->findChild<NumericField*>(entries.at(i))->setText(entries.at(i + 1));
        auto* field = PXIn->findChild<NumericField*>(named);
        auto box = ExpectMessageBox(QString());
        PXIn->Crunch->click();
        QVERIFY(box->seen);
        QCOMPARE(box->text, QString::fromStdString(pravex::EntryErrorMessage(field->Spec().id, field->Status())));
        QVERIFY(box->text.contains(QLatin1String(pravex::FieldTitle(field->Spec().id))));
        QCOMPARE(currentPage(), page);
        QCOMPARE(PXIn->focusWidget(), static_cast<QWidget*>(field));
        for (int i = 0; i < entries.size(); i += 2) QVERIFY(PXIn->findChild<NumericField*>(entries.at(i))->InError());
        QCOMPARE(ViewText(), before);  // no report
        QVERIFY(!PXout->isVisible());
    }

    // Save Info warns before it saves such a field as 0: Cancel saves
    // nothing and shows the field, Save saves it as 0.
    void saveWarnsBeforeSavingAsZero()
    {
        const QString path = TempPath(QStringLiteral("zero.PVX"));
        Enter(FieldId::Sens, "1.5");
        int chosen = 0;
        PXIn->ChooseFile = [&chosen, path](QFileDialog&) -> std::optional<QString> {
            ++chosen;
            return path;
        };
        PXIn->SelectPage(pravex::InputPage::CutPoints);
        auto cancelled = ExpectMessageBox(
            QStringLiteral("These fields hold an entry out of range or not a number, and Save Info saves each of "
                           "them as 0:\nSensitivity: 1.5 (a number from 0 to 1)"),
            QMessageBox::Cancel);
        PXIn->SaveInfoClick();
        QVERIFY2(cancelled->matched, qPrintable(cancelled->text));
        QCOMPARE(cancelled->informativeText, QStringLiteral("Save anyway?"));
        QCOMPARE(chosen, 0);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(currentPage(), QStringLiteral("Tests"));
        QCOMPARE(PXIn->focusWidget(), static_cast<QWidget*>(PXIn->Sens));

        auto saved = ExpectMessageBox(cancelled->text, QMessageBox::Save);
        PXIn->SaveInfoClick();
        QVERIFY(saved->matched);
        QCOMPARE(chosen, 1);
        QCOMPARE(ReadBytes(path).size(), 80);
        QCOMPARE(pravex::DecodeRecord(reinterpret_cast<const unsigned char*>(ReadBytes(path).constData())).Sens, 0.0);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // "##.###": digit, blank, minus, point; six positions.
        QTest::newRow("real takes its characters") << "Sens" << "-0.5 x+e" << "-0.5 ";
        QTest::newRow("real has six positions") << "Prev2" << "0.12345" << "0.1234";
        // "iiiiiiiiii": digit, blank, minus; ten positions.
        QTest::newRow("integer refuses the point") << "StartSam" << "12.5-a" << "125-";
        QTest::newRow("integer has ten positions") << "PopSize" << "12345678901" << "1234567890";
        // "9999999999": digit and blank only.
        QTest::newRow("long integer refuses minus and point") << "StartCut" << "-12 3.e" << "12 3";
    }

    // Typing into an empty field: each position takes only what its picture
    // allows, and no more characters than the picture has.
    void pictures()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto* f = PXIn->findChild<NumericField*>(field);
        QVERIFY(f);
        f->setText(QString());
        QTest::keyClicks(f, typed);
        QCOMPARE(f->text(), shown);
    }

    // Typing replaces the character under the caret.
    void overwriteMode()
    {
        NumericField* f = PXIn->Sens;
        f->setFocus();
        f->setCursorPosition(0);
        QTest::keyClicks(f, QStringLiteral("0.2"));
        QCOMPARE(f->text(), QStringLiteral("0.200"));
        f->setCursorPosition(static_cast<int>(f->text().size()));
        QTest::keyClicks(f, QStringLiteral("59"));
        QCOMPARE(f->text(), QStringLiteral("0.2005"));
    }

    void entryErrors_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // empty: the entry is valid
        // The field's own message first, then its name and what it takes.
        const QString range = QStringLiteral("Value is not within required range. ");
        const QString type = QStringLiteral("Value is not valid for this field type. ");
        const QString real = QStringLiteral(" takes a number from 0 to 1.");
        const QString sample = QStringLiteral(" takes a whole number from 1 to 10000.");
        QTest::newRow("real above 1") << "Sens" << "1.5" << range + "Sensitivity" + real;
        QTest::newRow("real below 0") << "Spec" << "-0.1" << range + "Specificity" + real;
        QTest::newRow("real with two signs") << "Prev1" << "1-2" << type + "Prevalence 1" + real;
        QTest::newRow("real with two points") << "Prev2" << "0.1.2" << type + "Prevalence 2" + real;
        QTest::newRow("real blank is 0") << "Prev3" << "" << "";
        QTest::newRow("real at 1") << "Prev4" << "1" << "";
        QTest::newRow("integer 0") << "StartSam" << "0" << range + "Start sample size" + sample;
        QTest::newRow("integer at 10000") << "StopSam" << "10000" << "";
        QTest::newRow("integer 10001") << "PopSize" << "10001" << range + "Population size" + sample;
        QTest::newRow("step 101") << "StepSam" << "101"
                                  << range + "Sample size step takes a whole number from 1 to 100.";
        QTest::newRow("integer blank") << "StepSam" << "   "
                                       << range + "Sample size step takes a whole number from 1 to 100.";
        QTest::newRow("integer inner minus") << "StartSam" << "1-0" << type + "Start sample size" + sample;
        QTest::newRow("integer beyond 16 bits") << "StopSam" << "70000" << range + "Stop sample size" + sample;
        QTest::newRow("long integer 99999") << "StartCut" << "99999" << range + "Start cut-point" + sample;
        QTest::newRow("long integer blanks between") << "StopCut" << "1 0" << type + "Stop cut-point" + sample;
    }

    // Leaving a field with a bad entry: a box with an OK button and the
    // field's message, and the error colours until the entry is valid again.
    void entryErrors()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto* f = PXIn->findChild<NumericField*>(field);
        QVERIFY(f);
        PXIn->TabbedNotebook1->setCurrentWidget(f->parentWidget()->parentWidget());  // the field's page
        f->setFocus();
        QVERIFY(WaitFor([f] { return QApplication::focusWidget() == f; }));
        f->setText(text);
        std::shared_ptr<pravex::guitest::SeenBox> box;
        if (!message.isEmpty()) box = ExpectMessageBox(message);
        PXIn->Crunch->setFocus();
        if (box) {
            QVERIFY(WaitFor([&] { return box->seen; }));
            QVERIFY2(box->matched, qPrintable(box->text));
            QCOMPARE(box->buttons, QStringList{QStringLiteral("OK")});
            QVERIFY(f->InError());
            QCOMPARE(f->palette().color(QPalette::Base), QColor(Qt::red));
            QCOMPARE(f->palette().color(QPalette::Text), QColor(Qt::black));
            // Reads as 0 meanwhile.
            QCOMPARE(f->Spec().kind == pravex::FieldKind::Real ? f->ReadReal() : double(f->ReadInt()), 0.0);
            f->setText(QStringLiteral("1"));
            QVERIFY(!f->InError());
            QVERIFY(f->palette().color(QPalette::Base) != QColor(Qt::red));
        } else {
            // The box is deferred to a zero-time timer: it would show now, and
            // the watchdog would fail the test.
            pravex::guitest::DeliverPendingEvents();
            QVERIFY(!f->InError());
        }
    }
};

PRAVEX_GUI_TEST_MAIN(TestInput)
#include "test_input.moc"
