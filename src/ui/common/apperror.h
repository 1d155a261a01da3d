// The application's standard error box: an error that ends an action is shown
// here and the program carries on with its windows as they are.
#pragma once

#include <QString>

class QWidget;

namespace pravex {

inline constexpr char kErrorBoxTitle[] = "Pravex";
inline constexpr char kUnknownError[] = "Unknown error";

// detail, where given, is shown under the message (the file concerned).
void ShowApplicationError(QWidget* parent, const QString& message, const QString& detail = QString());

// The text of the exception being handled, for a message box: its failure
// text ("not enough memory", or what() read as the local 8-bit text it was
// made from), or "Unknown error" for an exception that is no std::exception.
// Call it only inside a catch block.
QString CurrentErrorText();

}  // namespace pravex
