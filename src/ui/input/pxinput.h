// The input window: the scenario's entry fields on a notebook of five pages,
// the help text, and the buttons Exit, Save Info, Load Info and Crunch.
#pragma once

#include <QFileDialog>
#include <QGroupBox>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "report/engine/fastreport.h"
#include "session/inputmodel.h"
#include "session/toolsession.h"
#include "ui/common/numericfield.h"
#include "probability/probability.h"
#include "scenario/scenario.h"
#include "ui/common/widgets.h"

class QAction;
class QButtonGroup;
class QFrame;
class QMenu;
class QMenuBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pravex {

class DesignWindow;
class InterpretWindow;
class SurveyWindow;

// A group of radio buttons without a caption, read and set by item index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QStringList& items, QWidget* parent);
    int ItemIndex() const;  // -1 when none is checked
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

private:
    QButtonGroup* group_;
};

// The scenario open dialog: besides existing files only, it refuses a file
// that cannot be written, as the run time opens scenario files for reading
// and writing.
class ScenarioOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;
    void accept() override;
};

class TPXIn : public QWidget {
    Q_OBJECT
public:
    explicit TPXIn(QWidget* parent = nullptr);

    // Above the client area, which holds the controls as they were laid out;
    // the window grows by the menu bar's height only.
    QMenuBar* MenuBar;
    QWidget* Client;
    // File; Crunch as the button, reachable where a small screen cuts the
    // window's buttons off.
    QAction* CrunchAction;
    QAction* LoadAction;
    QAction* SaveAction;
    QMenu* RecentMenu;
    QAction* ExitAction;
    // Tools
    QAction* DesignAction;
    QAction* InterpretAction;
    QAction* SurveyAction;
    // Help
    QAction* HelpAction;
    QAction* AboutAction;

    QTabWidget* TabbedNotebook1;
    QLabel* Label1;
    QFrame* Panel2;
    QLabel* Sensitivity;
    QLabel* Specificity;
    QLabel* Label4;
    QFrame* Panel1;
    QLabel* StartSamL;
    QLabel* StepSamL;
    QLabel* StopSamL;
    QLabel* Label2;
    RadioGroup* Distributions;
    QLabel* Label7;
    QLabel* Label13;
    QFrame* Panel3;
    QLabel* Prevalence1;
    QLabel* Prevalence2;
    QLabel* Prevalence3;
    QLabel* Prevalence4;
    QLabel* Prevalence5;
    QFrame* Panel4;
    QLabel* StartCutL;
    QLabel* StopCutL;
    QLabel* Label3;
    QPushButton* Crunch;
    QPushButton* Exitbutton;
    QPushButton* SaveInfo;
    QPlainTextEdit* Memo1;
    // The file dialogs are made when first used (SaveDialog, OpenDialog):
    // null until then, so that start-up looks at no folder.
    QFileDialog* SaveDialog1 = nullptr;
    QPushButton* LoadInfo;
    ScenarioOpenDialog* OpenDialog1 = nullptr;
    NumericField* Sens;
    NumericField* Spec;
    NumericField* StartSam;
    NumericField* StopSam;
    NumericField* StepSam;
    NumericField* PopSize;
    NumericField* Prev1;
    NumericField* Prev2;
    NumericField* Prev3;
    NumericField* Prev4;
    NumericField* Prev5;
    NumericField* StartCut;
    NumericField* StopCut;
    QLabel* Label5;
    // The cut-point of the report section being written; the report's own.
    pravex::Count CurrentCut = 0;

    NumericField* FieldFor(pravex::FieldId id) const;
    // The scenario the window shows: every edit of a field or the protocol
    // goes to it, and a scenario set in it (a load, the Design window's "Use
    // in report") is shown.
    pravex::InputModel& Model() { return model_; }
    // What the Tools windows share: the input model and the Design window's
    // design on show.
    const std::shared_ptr<pravex::ToolSession>& Tools() const { return tools_; }
    // The scenario as the fields and the protocol group show it now.
    pravex::Scenario CurrentScenario() const { return model_.Current(); }
    // The name of the file the scenario was last loaded from or saved to
    // ("herd.PVX"); empty before either.
    QString ScenarioName() const { return QString::fromStdString(model_.ScenarioName()); }
    // Shows the notebook's page.
    void SelectPage(pravex::InputPage page);

    bool ValidateInputs();
    // Crunch's first step: a field whose entry is out of range or not a
    // number is not computed as 0. Shows the first one's box, its page and
    // focus, every such field in its error colours; true when there is one.
    bool RefuseEntryErrors();

    // Threads of the report engine; 0: one fewer than the CPUs the process
    // may run on, at least one (WindowJobThreads).
    unsigned ReportThreads = 0;
    // Called on the report's writing thread after each progress report,
    // before the engine looks at the cancel flag: a test holds a report
    // there (ReportJob::ProgressGate).
    std::function<void(const pravex::ReportProgress&)> ReportGate;

    // The scenario dialogs, made on first use in the folder they start in.
    QFileDialog& SaveDialog();
    ScenarioOpenDialog& OpenDialog();

    // Runs a file dialog and returns the chosen file, or nothing when the
    // user cancelled. Tests replace it to choose without a person.
    std::function<std::optional<QString>(QFileDialog&)> ChooseFile;
    static std::optional<QString> RunFileDialog(QFileDialog& dialog);

    // A caption label or an entry field of a page's panel, and where it goes.
    struct PanelLabel {
        pravex::InputPage page;
        QLabel* TPXIn::*member;
        const char* name;
        const char* caption;
        Spot at;
    };
    struct PanelField {
        pravex::InputPage page;
        NumericField* TPXIn::*member;
        pravex::FieldId id;
        Box box;
    };

    static constexpr int kClientWidth = 472;
    static constexpr int kClientHeight = 357;

public slots:
    void CrunchClick();
    void ExitbuttonClick();
    void SaveInfoClick();
    void LoadInfoClick();
    // Help > Help: the page with the help text; Help > About: a box of our own
    // with the version (the About window of start-up is shown once).
    void HelpClick();
    void AboutClick();
    // Loads a scenario file without a dialog, as Load Info loads the one
    // chosen (File > recent scenarios).
    void LoadScenario(const QString& path);

signals:
    // Tools > Design a herd test: the Design window opens (or comes to the
    // front) on this signal.
    void DesignRequested();
    // A field's text or the protocol changed, by the user or a load.
    void ScenarioEdited();
    // Tools > Interpret a result: the Interpret window opens on this signal.
    void InterpretRequested();
    // Tools > Design a survey: the Survey window opens on this signal.
    void SurveyRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    // The controls, in the order of the focus chain: the notebook and its
    // pages, then the button row.
    void BuildLayout();
    QWidget* AddPage(const char* caption);
    NumericField* AddField(pravex::FieldId id, QWidget* parent, const Box& box);
    // The page's panel with its captions and fields.
    QFrame* AddPanel(const char* objectName, pravex::InputPage page, QWidget* pageWidget, const Box& box);
    void BuildTestsPage(QWidget* page);
    void BuildSamplingPage(QWidget* page);
    void BuildPrevalencePage(QWidget* page);
    void BuildCutPointsPage(QWidget* page);
    void BuildAboutPage(QWidget* page);
    void BuildButtons();
    void BuildMenus();
    void BuildFileMenu();
    // The recent scenarios' items, most recent first, as the settings list them.
    void FillRecentMenu();
    // The window with its menu bar above the client area, of fixed size.
    void BuildFrame();
    // Every edit of a field or the protocol to the model; what the model is
    // set to into the fields and the protocol group.
    void ConnectModel();
    void ShowScenario(const pravex::Scenario& scenario, std::optional<pravex::InputPage> page);
    // The fields whose entry is out of range or not a number, each now in its
    // error colours.
    std::vector<pravex::FieldId> MarkRefusedFields();
    // Save Info's warning before it saves refused entries as 0; true to save.
    bool ConfirmSaveAsZero();
    // After a load: the fields whose value lies outside their range in their
    // error colours, named in one box.
    void MarkLoadedOutOfRange(const QString& path, const std::vector<pravex::FieldId>& refused);
    // The page of the field shown, the field focused.
    void ShowField(pravex::FieldId id);
    // A line for each field: its name, its entry and what it takes.
    QString FieldLines(const std::vector<pravex::FieldId>& ids) const;

    std::array<NumericField*, pravex::kFieldCount> fields_{};
    pravex::InputModel model_;
    std::shared_ptr<pravex::ToolSession> tools_ = std::make_shared<pravex::ToolSession>(model_);
    bool centred_ = false;
    bool crunching_ = false;
};

extern TPXIn* PXIn;

// The input window's Tools windows: each opened, or brought to the front
// when it is open already; and each, if open.
DesignWindow* ShowDesignWindow(TPXIn* input);
DesignWindow* FindDesignWindow(const TPXIn* input);
InterpretWindow* ShowInterpretWindow(TPXIn* input);
InterpretWindow* FindInterpretWindow(const TPXIn* input);
SurveyWindow* ShowSurveyWindow(TPXIn* input);
SurveyWindow* FindSurveyWindow(const TPXIn* input);

// The input window's fixed texts.
inline constexpr char kInputCaption[] = "Pravex Input";
inline constexpr char kCheckErrorTitle[] = "Error";
inline constexpr char kRetryButton[] = "&Retry";
inline constexpr char kSaveDialogTitle[] = "Save Current Scenario";
inline constexpr char kOpenDialogTitle[] = "Load a Stored Scenario";
inline constexpr char kOpenDialogTitleAfterLoad[] = "Load A Stored Scenario";
inline constexpr char kSaveDialogFilter[] = "Pravex scenario (*.PVX)";
inline constexpr char kOpenDialogFilter[] = "Pravec data (*.PVX)";
inline constexpr char kScenarioSuffix[] = "PVX";
inline constexpr char kFieldsTitle[] = "Pravex";
inline constexpr char kSaveAsZero[] =
    "These fields hold an entry out of range or not a number, and Save Info saves each of them as 0:";
inline constexpr char kSaveAnyway[] = "Save anyway?";
inline constexpr char kLoadedOutOfRange[] =
    "%1\nThese fields hold a value outside their range and read as 0 until it is corrected:";
// One line per field: its name, its entry and what it takes.
inline constexpr char kFieldLine[] = "%1: %2 (%3)";
inline constexpr char kBlankEntry[] = "blank";
inline constexpr char kReadOnlyRefused[] = "%1\nThis file is read-only. Choose a file that can be written.";

// The menus' texts; '&' marks the mnemonic.
inline constexpr char kFileMenu[] = "&File";
inline constexpr char kCrunchItem[] = "&Crunch";
inline constexpr char kLoadInfoItem[] = "&Load Info...";
inline constexpr char kSaveInfoItem[] = "&Save Info...";
inline constexpr char kRecentMenu[] = "&Recent scenarios";
inline constexpr char kNoRecentItem[] = "(none)";
inline constexpr char kExitItem[] = "E&xit";
inline constexpr char kToolsMenu[] = "&Tools";
inline constexpr char kDesignItem[] = "&Design a herd test...";
inline constexpr char kInterpretItem[] = "&Interpret a result...";
inline constexpr char kSurveyItem[] = "Design a &survey...";
inline constexpr char kHelpMenu[] = "&Help";
inline constexpr char kHelpItem[] = "&Help";
inline constexpr char kAboutItem[] = "&About Pravex...";

}  // namespace pravex
