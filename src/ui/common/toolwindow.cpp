#include "ui/common/toolwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "design/design.h"
#include "forms/field.h"
#include "scenario/atomicfile.h"
#include "ui/common/numericfield.h"
#include "ui/common/savechart.h"
#include "ui/common/tooljob.h"
#include "ui/common/widgets.h"
#include "ui/common/windowsize.h"

namespace pravex {

namespace {

constexpr char kComputing[] = "Computing...";
constexpr char kCancelled[] = "Cancelled";
constexpr char kCancelText[] = "Cancel";
constexpr char kCloseText[] = "Close";
constexpr char kSaveFailed[] = "The file %1 could not be saved: %2";
constexpr char kCsvDialogTitle[] = "Save the answer as CSV";
constexpr char kCsvFilter[] = "CSV files (*.csv);;All files (*)";

}  // namespace

ToolWindow::ToolWindow(QWidget* owner, const ToolLook& look, ToolJob* job)
    : QWidget(owner, Qt::Window), look_(look), job_(job), progressDelay_(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(Latin1(look.objectName));
    setWindowTitle(Latin1(look.caption));
    job_->setParent(this);
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(kProgressDelayMs);
    connect(progressDelay_, &QTimer::timeout, this, &ToolWindow::ShowProgress);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ToolWindow::EscapePressed);
}

ToolWindow::~ToolWindow() { StoreWindowSize(*this, look_.sizeKey); }

NumericField* ToolWindow::AddField(QGridLayout* grid, int row, int column, const char* caption,
                                   const forms::Field& form, const FieldSpec& spec)
{
    auto* field = new NumericField(spec, form.title, this);
    field->setFixedWidth(kFieldWidth);
    TakeField(field);
    forms_.emplace_back(field, &form);
    auto* label = new QLabel(Latin1(caption), this);
    label->setBuddy(field);
    const QString tip = QString::fromStdString(forms::ToolTipText(form));
    field->setToolTip(tip);
    label->setToolTip(tip);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
    connect(field, &QLineEdit::textChanged, this, [this] { InputsChanged(); });
    return field;
}

void ToolWindow::TakeField(NumericField* field)
{
    field->SetToolEntry();
    connect(field, &NumericField::LeftInError, this, &ToolWindow::FieldLeftInError);
}

void ToolWindow::FieldLeftInError(NumericField* field)
{
    if (field == errorField_ && !Status->text().isEmpty()) return;
    const auto at = std::find_if(forms_.begin(), forms_.end(), [field](const auto& f) { return f.first == field; });
    if (at == forms_.end()) return;  // the window's own field, which it tells where it stands
    // The field by its fixed bound, in the form's words; one that keeps to it
    // is wrong by another entry, which the status line names already.
    const forms::Field& form = *at->second;
    const std::string text = field->EntryText();
    try {
        if (form.kind == forms::Kind::Count)
            forms::ReadCount(form, text, forms::FixedBound(form));
        else
            forms::ReadNumber(form, text, forms::FixedBound(form));
    } catch (const forms::FieldError& error) {
        ShowError(field, QString::fromStdString(forms::WindowText(form, error)));
    }
}

void ToolWindow::SetTabDownColumns(QGridLayout* grid)
{
    struct Placed {
        int column, row;
        QWidget* widget;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < grid->count(); ++i) {
        QWidget* w = grid->itemAt(i)->widget();
        if (!w || w->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(w)) continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        placed.push_back({column, row, w});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return std::pair(a.column, a.row) < std::pair(b.column, b.row); });
    for (std::size_t i = 1; i < placed.size(); ++i) setTabOrder(placed[i - 1].widget, placed[i].widget);
}

QComboBox* ToolWindow::AddModelBox(QGridLayout* grid, int row, int column, const char* caption,
                                   const forms::Field& form)
{
    auto* box = new QComboBox(this);
    for (design::Model m : {design::Model::Binomial, design::Model::Hypergeometric, design::Model::Exact})
        box->addItem(Latin1(design::ModelName(m)));
    auto* label = new QLabel(Latin1(caption), this);
    label->setBuddy(box);
    const QString tip = QString::fromStdString(forms::ToolTipText(form));
    box->setToolTip(tip);
    label->setToolTip(tip);
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1);
    connect(box, &QComboBox::currentIndexChanged, this, [this] { InputsChanged(); });
    return box;
}

// The status line, and beside it the progress and Cancel, hidden until a run
// has taken kProgressDelayMs.
QVBoxLayout* ToolWindow::StartContent(QLayout* fields)
{
    content_ = new QWidget;
    upper_ = new QVBoxLayout(content_);
    upper_->setContentsMargins(0, 0, 0, 0);
    upper_->addLayout(fields);
    Answer = new QLabel(this);
    Answer->setWordWrap(true);
    Answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    Progress = new QProgressBar(this);
    Progress->setRange(0, kJobProgressRange);
    Progress->setTextVisible(false);
    CancelSearch = new QPushButton(Latin1(kCancelText), this);
    auto* row = new QHBoxLayout;
    row->addWidget(Status, 1);
    row->addWidget(Progress);
    row->addWidget(CancelSearch);
    Progress->hide();
    CancelSearch->hide();
    upper_->addWidget(Answer);
    upper_->addLayout(row);
    connect(CancelSearch, &QPushButton::clicked, this, &ToolWindow::CancelSearchClick);
    connect(job_, &ToolJob::Progress, Progress, &QProgressBar::setValue);
    return upper_;
}

QPushButton* ToolWindow::AddCopyButton(const char* text)
{
    Copy = new QPushButton(Latin1(text), this);
    connect(Copy, &QPushButton::clicked, this, &ToolWindow::CopyClick);
    return Copy;
}

QPushButton* ToolWindow::AddSaveCsvButton(const char* text)
{
    SaveCsv = new QPushButton(Latin1(text), this);
    connect(SaveCsv, &QPushButton::clicked, this, &ToolWindow::SaveCsvClick);
    return SaveCsv;
}

QPushButton* ToolWindow::AddSaveChartButton(const char* text)
{
    SaveChart = new QPushButton(Latin1(text), this);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, SaveChart, &QPushButton::click);
    connect(SaveChart, &QPushButton::clicked, this, &ToolWindow::SaveChartClick);
    return SaveChart;
}

void ToolWindow::FinishWindow(QWidget* pages, QWidget* note, std::initializer_list<QPushButton*> buttons)
{
    upper_->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    QScrollArea* scrolling = ScrollingContent(content_);
    WrapToView(Answer, scrolling);
    layout->addWidget(scrolling, 1);
    Close = new QPushButton(Latin1(kCloseText), this);
    auto* row = new QHBoxLayout;
    if (note)
        row->addWidget(note, 1);
    else
        row->addStretch(1);
    for (QPushButton* button : buttons) row->addWidget(button);
    row->addWidget(Close);
    layout->addLayout(row);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    for (QGridLayout* grid : tabGrids_) SetTabDownColumns(grid);
    FitWindowToScreen(*this, look_.sizeKey, look_.defaultSize, look_.minimumSize);
}

void ToolWindow::ClearStatus()
{
    Status->setPalette(QPalette());
    errorField_ = nullptr;
}

void ToolWindow::JobStarted()
{
    Status->setText(Latin1(kComputing));
    progressDelay_->start();
}

void ToolWindow::JobEnded()
{
    progressDelay_->stop();
    Progress->hide();
    CancelSearch->hide();
    Progress->setValue(0);
}

void ToolWindow::ShowProgress()
{
    if (!job_->Running()) return;
    Progress->show();
    CancelSearch->show();
}

void ToolWindow::ShowError(NumericField* field, const QString& text)
{
    if (field) field->MarkError(true);
    errorField_ = field;
    Status->setText(text);
    SetColours(Status, {{QPalette::WindowText, Qt::darkRed}});
}

void ToolWindow::ShowFailure(const QString& text) { ShowError(nullptr, text); }

void ToolWindow::CancelSearchClick()
{
    if (!job_->Running()) return;
    job_->Cancel();
    JobEnded();
    Status->setText(Latin1(kCancelled));
    Status->setPalette(QPalette());
    UpdateButtons();
}

// As the Chart and Report windows close on Escape; a running job is
// cancelled first.
void ToolWindow::EscapePressed()
{
    if (job_->Running())
        CancelSearchClick();
    else
        close();
}

void ToolWindow::CopyClick()
{
    if (!HasAnswer() || CsvRefused()) return;
    QApplication::clipboard()->setText(QString::fromStdString(CsvBytes()));
}

bool ToolWindow::SaveBytesTo(const QString& path, const std::string& bytes)
{
    try {
        WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes);
        return true;
    } catch (const AtomicFileError& e) {
        QMessageBox::warning(this, Latin1(look_.caption),
                             QString::fromLatin1(kSaveFailed).arg(path, QString::fromStdString(e.Reason())));
    }
    return false;
}

bool ToolWindow::SaveCsvTo(const QString& path)
{
    if (CsvRefused()) return false;
    return SaveBytesTo(path, CsvBytes());
}

QString ToolWindow::AskForCsvFile(const char* title, const char* name)
{
    return QFileDialog::getSaveFileName(this, Latin1(title), Latin1(name), Latin1(kCsvFilter), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void ToolWindow::SaveCsvClick()
{
    if (!HasAnswer() || CsvRefused()) return;
    const QString path = AskForCsvFile(kCsvDialogTitle, look_.csvName);
    if (!path.isEmpty()) SaveCsvTo(path);
}

void ToolWindow::SaveChartClick()
{
    if (!SaveChart || !SaveChart->isEnabled()) return;
    QString name;
    if (ChartView* chart = ChartToSave(name)) SaveChartAs(this, *chart, name);
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    StoreWindowSize(*this, look_.sizeKey);
    QWidget::closeEvent(event);
}

}  // namespace pravex
