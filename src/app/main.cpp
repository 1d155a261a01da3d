// Pravex: herd-level sensitivity and specificity. The program takes no
// command-line arguments and ends with exit code 0.
#include <QApplication>

#include "startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunPravex(app);
}
