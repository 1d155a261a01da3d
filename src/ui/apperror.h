// The application's standard error box: an error that ends an action is shown
// here and the program carries on with its windows as they are.
#pragma once

#include <QString>

class QWidget;

inline constexpr char kErrorBoxTitle[] = "Pravex";

void ShowApplicationError(QWidget* parent, const QString& message);
