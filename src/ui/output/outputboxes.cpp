/*
 * Puts up a lasting search box and a one-off section picker for the report. The search box does no
 * searching itself: its buttons emit FindRequested with the current text and a direction, and the
 * outcome comes back through ShowResult. Opening it clears the old outcome, places it once, then
 * shows it ready for typing. The picker blocks until answered and returns a list row as an index
 * into the vector it was given.
 */
#include "ui/output/outputboxes.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "session/reportsession.h"

namespace pravex {

namespace {
// Reads each byte as one Latin-1 character, so a UTF-8 literal with accents would come out
// garbled.
QString Latin(const char* text) { return QString::fromLatin1(text); }
constexpr int kBoxGap = 8;  // pixels between the owner's frame and the box
}  // namespace

FindBox::FindBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Latin(kFindTitle));
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(Latin(kFindLabel), this);
    Field = new QLineEdit(this);
    Field->setObjectName(QStringLiteral("findText"));
    label->setBuddy(Field);
    NextButton = new QPushButton(Latin(kFindNextText), this);
    PreviousButton = new QPushButton(Latin(kFindPreviousText), this);
    auto* close = new QPushButton(Latin(kCloseText), this);
    NextButton->setDefault(true);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("findResult"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(Field, 0, 1);
    grid->addWidget(NextButton, 0, 2);
    grid->addWidget(PreviousButton, 1, 2);
    grid->addWidget(result_, 1, 0, 1, 2);
    grid->addWidget(close, 2, 2);
    connect(NextButton, &QPushButton::clicked, this, [this] { emit FindRequested(Text(), true); });
    connect(PreviousButton, &QPushButton::clicked, this, [this] { emit FindRequested(Text(), false); });
    // Hiding keeps the typed text and the position for the next Open().
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

QString FindBox::Text() const
{
    return Field->text();
}

// The first time beside the report rather than over it: under the owner's
// frame where the screen has room, else above it, else where Qt puts it.
void FindBox::PlaceBesideOwner()
{
    // Returning here leaves placed_ false, so a later Open() tries again; once set, a position the
    // user chose is not overridden.
    if (placed_ || !parentWidget() || !parentWidget()->screen()) return;
    placed_ = true;
    adjustSize();
    const QRect owner = parentWidget()->window()->frameGeometry();
    const QRect screen = parentWidget()->screen()->availableGeometry();
    const QSize size = frameGeometry().size();
    // Centred on the owner, then kept on screen: with a screen from 0 to 1919, an owner centred at
    // 1800 and a box 400 wide, 1600 becomes 1519.
    const int left = std::clamp(owner.center().x() - size.width() / 2, screen.left(), screen.right() - size.width());
    if (owner.bottom() + kBoxGap + size.height() <= screen.bottom()) move(left, owner.bottom() + kBoxGap);
    else if (owner.top() - kBoxGap - size.height() >= screen.top()) move(left, owner.top() - kBoxGap - size.height());
}

void FindBox::Open()
{
    result_->clear();
    PlaceBesideOwner();
    show();
    raise();
    activateWindow();
    Field->selectAll();
    Field->setFocus(Qt::ShortcutFocusReason);
}

void FindBox::ShowResult(bool found)
{
    // The message quotes the field as it stands now, so call this before the text changes.
    result_->setText(found ? QString() : Latin(kNotFound).arg(Text()));
}

std::optional<std::size_t> ChooseSection(QWidget* parent, const std::vector<pravex::ReportSection>& sections,
                                         std::size_t current)
{
    QDialog box(parent);
    box.setWindowTitle(Latin(kGoToTitle));
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(Latin(kGoToLabel), &box);
    auto* list = new QListWidget(&box);
    list->setObjectName(QStringLiteral("sections"));
    label->setBuddy(list);
    // One row per section, in order, so that a row number is also the index returned.
    for (const pravex::ReportSection& section : sections) list->addItem(Latin(kSectionItem).arg(section.cut));
    const pravex::ReportSection* holding = pravex::SectionHolding(sections, current);
    // The subtraction needs a pointer into this same vector; with null, no row is preselected
    // here.
    if (holding) list->setCurrentRow(static_cast<int>(holding - sections.data()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &box, &QDialog::accept);
    list->setFocus();
    // OK with no row selected counts as cancelled, which also covers an empty list.
    if (box.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return static_cast<std::size_t>(list->currentRow());
}

}  // namespace pravex
