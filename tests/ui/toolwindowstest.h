// The fixture of the tests that open the Tools windows: a fresh output
// window and input window for every test, the input window shown.
#pragma once

#include <QTest>

#include "guitest.h"
#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"

namespace pravex::guitest {

// No Q_OBJECT of its own: it adds no slots, only the set-up and tidy-up
// every derived test class would otherwise repeat.
class MainWindowsTest : public GuiTest {
protected:
    void InitTest() override
    {
        PXout = new TPXout;
        PXIn = new TPXIn;
        PXIn->show();
        QVERIFY(QTest::qWaitForWindowExposed(PXIn));
    }
    void CleanupTest() override
    {
        delete PXIn;
        PXIn = nullptr;
        delete PXout;
        PXout = nullptr;
    }
};

}  // namespace pravex::guitest
