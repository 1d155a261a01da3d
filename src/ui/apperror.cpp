#include "apperror.h"

#include <QMessageBox>

void ShowApplicationError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kErrorBoxTitle), message, QMessageBox::Ok, parent);
    box.exec();
}
