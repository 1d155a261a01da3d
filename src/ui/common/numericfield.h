// The numeric entry field: a line edit that holds one scenario member as the
// text it shows.
//
// Each position of the text takes only the characters its picture position
// allows; typing replaces the character under the (block) caret. The entry is
// judged when the user leaves the field: an entry of the wrong type or out of
// range is reported in a box with an OK button, and the field shows its error
// colours until its entry is valid again.
//
// The Tools windows' fields take typing as most entry fields do: a character
// typed is inserted at the caret (a thin one), and a wrong entry left is told
// by the window in its status line, without a box (SetToolEntry).
#pragma once

#include <QLineEdit>
#include <QValidator>

#include <cstdint>
#include <memory>
#include <string>

#include "scenario/scenario.h"

class QProxyStyle;

namespace pravex {

// Accepts a text whose every character is allowed by its picture position and
// which is no longer than the picture; with a limit on the decimals, also no
// more digits after its point than that.
class PictureValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int kAnyDecimals = -1;
    PictureValidator(const char* picture, QObject* parent, int maxDecimals = kAnyDecimals);
    State validate(QString& input, int& pos) const override;

    // The picture's point marks where the decimal point is shown; while a
    // number is being entered the point may stand anywhere, so the point's
    // own position takes what a '#' takes.
    static bool PositionAccepts(const char* picture, int position, QChar c);

private:
    const char* picture_;
    int maxDecimals_;
};

class NumericField : public QLineEdit {
    Q_OBJECT
public:
    NumericField(pravex::FieldId id, QWidget* parent);
    // A field of another window with the same entry rules: its name, type,
    // picture and range, and its title in the messages; both must outlive
    // the field.
    NumericField(const pravex::FieldSpec& spec, const char* title, QWidget* parent);
    ~NumericField() override;

    const pravex::FieldSpec& Spec() const { return spec_; }
    // Refuses (as the picture does) a key or a paste that would give more
    // than `decimals` digits after the point.
    void LimitDecimals(int decimals);
    // Insert mode, and LeftInError in place of the box.
    void SetToolEntry();
    bool ToolEntry() const { return toolEntry_; }

    // The member as the field holds it.
    std::string EntryText() const;
    void SetEntryText(const std::string& text);
    pravex::EntryStatus Status() const;
    // The message for an entry that is not valid: the entry field's, then the
    // field's title and what it takes.
    std::string ErrorMessage() const;

    // What the entry reads as, by the scenario's rules: 0 unless valid and
    // in range.
    double ReadReal() const;
    std::int32_t ReadInt() const;

    bool InError() const { return inError_; }
    // The error colours until the entry is valid again; off at once when
    // asked (a window that judges its entries as they are typed or against
    // each other).
    void MarkError(bool on = true) { SetErrorColours(on); }
    // The error colours and the box that names the field and what it takes.
    void ShowEntryError();
    // The error colours, the error told already by a message that named the
    // field (a load's): leaving the field unedited shows no box; an edit
    // ends that.
    void MarkErrorTold();

signals:
    // A Tools window's field was left while its entry is wrong by its own
    // rules or marked wrong by its window.
    void LeftInError(pravex::NumericField* field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetErrorColours(bool on);
    void Left();
    void FollowFocus(QWidget* now);
    void ReportEntryError();
    void UpdateCaretWidth();

    const pravex::FieldSpec& spec_;
    const char* title_;
    bool inError_ = false;
    bool reportPending_ = false;
    bool told_ = false;
    bool toolEntry_ = false;
    // Set while a menu or popup holds the focus taken from the field with a
    // bad entry: the field is left only when the focus moves on from there.
    QMetaObject::Connection awayInMenu_;
    std::unique_ptr<QProxyStyle> caretStyle_;
};

}  // namespace pravex
