// The output window's boxes: Find, which stays open beside the report, and
// Go to cut-point, which lists the report's sections.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "session/reportsections.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pravex {

inline constexpr char kFindTitle[] = "Find";
inline constexpr char kFindLabel[] = "Find &what:";
inline constexpr char kFindNextText[] = "Find &Next";
inline constexpr char kFindPreviousText[] = "Find &Previous";
inline constexpr char kCloseText[] = "Close";
inline constexpr char kNotFound[] = "\"%1\" is not in the report.";
inline constexpr char kGoToTitle[] = "Go to Cut-point";
inline constexpr char kGoToLabel[] = "&Sections of the report:";
inline constexpr char kSectionItem[] = "Cut-point %1";

// Not modal: the report can be read and selected while it is open. Enter
// finds the next occurrence.
class FindBox : public QDialog {
    Q_OBJECT
public:
    explicit FindBox(QWidget* parent);
    QString Text() const;
    // Shows the box with its text selected, ready to be typed over.
    void Open();
    // What the last search found: the message stays until the next one.
    void ShowResult(bool found);

    QLineEdit* Field;
    QPushButton* NextButton;
    QPushButton* PreviousButton;

signals:
    void FindRequested(const QString& text, bool forward);

private:
    void PlaceBesideOwner();

    QLabel* result_;
    bool placed_ = false;
};

// Runs the box; the index of the section chosen, or nothing when cancelled.
// The section that holds `current` is offered first.
std::optional<std::size_t> ChooseSection(QWidget* parent, const std::vector<pravex::ReportSection>& sections,
                                         std::size_t current);

}  // namespace pravex
