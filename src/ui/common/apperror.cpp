#include "ui/common/apperror.h"

#include <QMessageBox>

#include <exception>

#include "failure/failuretext.h"

namespace pravex {

void ShowApplicationError(QWidget* parent, const QString& message, const QString& detail)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kErrorBoxTitle), message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(FailureText(e).c_str());
    } catch (...) {
        return QString::fromLatin1(kUnknownError);
    }
}

}  // namespace pravex
