#include "ui/common/numericfield.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace pravex {

namespace {

// The box in which a field reports an entry error.
constexpr char kEntryErrorTitle[] = "Pravex";
constexpr char kPicturePoint = '.';
constexpr char kPictureDigitOrPoint = '#';

// A text caret as wide as a digit: the block caret of overwrite mode. The
// line edit draws a caret wider than one pixel by inverting what lies under
// it, so the character to be replaced stays readable.
class BlockCaretStyle : public QProxyStyle {
public:
    void SetCaretWidth(int width) { width_ = width; }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth) return width_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int width_ = 1;
};

}  // namespace

PictureValidator::PictureValidator(const char* picture, QObject* parent, int maxDecimals)
    : QValidator(parent), picture_(picture), maxDecimals_(maxDecimals)
{
}

bool PictureValidator::PositionAccepts(const char* picture, int position, QChar c)
{
    if (position < 0 || static_cast<std::size_t>(position) >= std::strlen(picture)) return false;
    if (c.unicode() > 0x7F) return false;
    char pictureChar = picture[position];
    if (pictureChar == kPicturePoint) pictureChar = kPictureDigitOrPoint;
    return pravex::PictureAccepts(pictureChar, static_cast<char>(c.unicode()));
}

QValidator::State PictureValidator::validate(QString& input, int& /*pos*/) const
{
    if (static_cast<std::size_t>(input.size()) > std::strlen(picture_)) return Invalid;
    for (int i = 0; i < input.size(); ++i)
        if (!PositionAccepts(picture_, i, input.at(i))) return Invalid;
    const qsizetype point = input.indexOf(QLatin1Char(kPicturePoint));
    if (maxDecimals_ != kAnyDecimals && point >= 0) {
        const QString after = input.mid(point + 1);
        const auto digits = std::count_if(after.begin(), after.end(), [](QChar c) { return c.isDigit(); });
        if (digits > maxDecimals_) return Invalid;
    }
    return Acceptable;
}

NumericField::NumericField(pravex::FieldId id, QWidget* parent)
    : NumericField(pravex::Field(id), pravex::FieldTitle(id), parent)
{
}

NumericField::NumericField(const pravex::FieldSpec& spec, const char* title, QWidget* parent)
    : QLineEdit(parent), spec_(spec), title_(title), caretStyle_(std::make_unique<BlockCaretStyle>())
{
    setObjectName(QString::fromLatin1(spec_.name));
    setMaxLength(static_cast<int>(std::strlen(spec_.picture)));
    setValidator(new PictureValidator(spec_.picture, this));
    setCursor(Qt::IBeamCursor);
    setStyle(caretStyle_.get());
    UpdateCaretWidth();
    connect(this, &QLineEdit::textChanged, this, [this] {
        told_ = false;
        if (inError_ && Status() == pravex::EntryStatus::Valid) SetErrorColours(false);
    });
}

void NumericField::LimitDecimals(int decimals)
{
    delete validator();
    setValidator(new PictureValidator(spec_.picture, this, decimals));
}

void NumericField::SetToolEntry()
{
    toolEntry_ = true;
    UpdateCaretWidth();
}

NumericField::~NumericField()
{
    // The caret style goes with the field; the field must not outlive it.
    setStyle(nullptr);
}

std::string NumericField::EntryText() const { return text().toStdString(); }

void NumericField::SetEntryText(const std::string& text) { setText(QString::fromStdString(text)); }

pravex::EntryStatus NumericField::Status() const { return pravex::ParseEntry(spec_, EntryText()).status; }

std::string NumericField::ErrorMessage() const { return pravex::EntryErrorMessage(title_, spec_, Status()); }

double NumericField::ReadReal() const { return pravex::ReadEntryReal(spec_, EntryText()); }

std::int32_t NumericField::ReadInt() const { return pravex::ReadEntryInt(spec_, EntryText()); }

void NumericField::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool plainCharacter = typed.size() == 1 && typed.at(0).isPrint() &&
                                !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plainCharacter || toolEntry_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    const int position = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!PictureValidator::PositionAccepts(spec_.picture, position, typed.at(0))) return;
    // insert() keeps to the validator: a digit past the decimals is refused.
    // Overwrite mode: the character typed takes the place of the one under
    // the caret; at the end of the text it is appended while the picture has
    // room.
    if (!hasSelectedText() && position < text().size()) setSelection(position, 1);
    insert(typed);
}

namespace {

// Where the focus goes while a menu is open or a popup is up: the menu bar
// (which takes the focus on this platform while its menus are used) or a
// popup window.
bool InMenu(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) || widget->window()->windowType() == Qt::Popup;
}

}  // namespace

void NumericField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (Status() == pravex::EntryStatus::Valid && !(toolEntry_ && inError_)) return;
    switch (event->reason()) {
    // Another window taking the focus is not leaving the field: the focus
    // comes back to it with the window.
    case Qt::ActiveWindowFocusReason: return;
    // Nor is opening a menu or a popup: the field is left only when the
    // focus moves on from there to another control.
    case Qt::MenuBarFocusReason:
    case Qt::PopupFocusReason:
        if (!awayInMenu_)
            awayInMenu_ = connect(qApp, &QApplication::focusChanged, this,
                                  [this](QWidget*, QWidget* now) { FollowFocus(now); });
        return;
    default: Left();
    }
}

void NumericField::FollowFocus(QWidget* now)
{
    // Still in the menus, or in no widget or another window for a moment.
    if (!now || (now != this && (InMenu(now) || now->window() != window()))) return;
    disconnect(awayInMenu_);
    awayInMenu_ = {};
    if (now != this && (Status() != pravex::EntryStatus::Valid || (toolEntry_ && inError_))) Left();
}

// The user has moved from the field with a bad entry to another control.
void NumericField::Left()
{
    SetErrorColours(true);
    if (toolEntry_) {
        emit LeftInError(this);
        return;
    }
    if (reportPending_ || told_) return;
    reportPending_ = true;
    // Reported once the focus has settled on its new widget: a modal box in
    // the middle of a focus change would take the focus itself.
    QTimer::singleShot(0, this, [this] {
        reportPending_ = false;
        ReportEntryError();
    });
}

void NumericField::ReportEntryError()
{
    const pravex::EntryStatus status = Status();
    if (status == pravex::EntryStatus::Valid) return;
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kEntryErrorTitle),
                    QString::fromStdString(ErrorMessage()), QMessageBox::Ok, this);
    box.exec();
}

void NumericField::ShowEntryError()
{
    SetErrorColours(true);
    ReportEntryError();
}

void NumericField::MarkErrorTold()
{
    SetErrorColours(true);
    told_ = true;
}

void NumericField::SetErrorColours(bool on)
{
    inError_ = on;
    if (!on) {
        setPalette(QPalette());
        return;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::red);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

void NumericField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) UpdateCaretWidth();
}

void NumericField::UpdateCaretWidth()
{
    // Insert mode's caret is the thin one between characters.
    const int width = toolEntry_ ? 1 : fontMetrics().horizontalAdvance(QLatin1Char('0'));
    static_cast<BlockCaretStyle*>(caretStyle_.get())->SetCaretWidth(width);
    update();
}

}  // namespace pravex
