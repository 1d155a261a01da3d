// Pravex: herd-level sensitivity and specificity. The program takes no
// command-line arguments and ends with exit code 0.
#include <QApplication>

#include <clocale>

#include "app/startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt has set every category from the user's locale. The numbers the
    // program reads and writes do not depend on it; pinning LC_NUMERIC to C
    // keeps any C library conversion the same in every locale as well.
    std::setlocale(LC_NUMERIC, "C");
    return pravex::app::RunPravex(app);
}
