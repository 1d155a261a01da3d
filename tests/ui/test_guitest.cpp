// The fixture itself: answers reach the right boxes in order, nested boxes
// are answered too, and a box nobody expected is closed and recorded.
#include "guitest.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

using namespace pravex::guitest;

// Qt Test runs these slots on one object in the order declared, and a slot with a `_data` partner
// once for each row. Most tests queue an answer, open a box and then inspect what was recorded;
// the answer has to come first, because exec() and QMessageBox::question() block until the box
// closes. The two strings are the only state the tests keep here, and they carry a folder from one
// row to the next.
class TestGuiFixture : public GuiTest {
    Q_OBJECT
private slots:
    void runsOffscreen();
    void answersMessageBoxAndRecordsIt_data();
    void answersMessageBoxAndRecordsIt();
    void pressesButtonByText();
    void answersNestedBoxInOrder();
    void closesAndRecordsUnexpectedBoxes();
    void designFaultTellsEachMisfit();
    void mnemonicClashTellsTheTwoTexts();
    void givesEachTestItsOwnFolder_data();
    void givesEachTestItsOwnFolder();
    void keepsSettingsInTheTestsFolder_data();
    void keepsSettingsInTheTestsFolder();

private:
    // Set at the end of each row and read by the row "second", so that row cannot pass when run on
    // its own.
    QString previousFolder_;
    QString previousConfig_;
};

// Two texts with the same letter after '&' clash, in any case; "&&" is an
// ampersand, and a label without a buddy takes no mnemonic.
void TestGuiFixture::mnemonicClashTellsTheTwoTexts()
{
    QWidget window;
    QPushButton save(QStringLiteral("&Save"), &window);
    QPushButton print(QStringLiteral("Print && &close"), &window);
    QLabel caption(QStringLiteral("&Source"), &window);
    // The letters here are S and, past the "&&", c. The caption's S does not count yet, and an
    // empty string means no clash.
    QCOMPARE(MnemonicClash(&window), QString());
    QPushButton close(QStringLiteral("&Close"), &window);
    QCOMPARE(MnemonicClash(&window), QStringLiteral("\"Print && &close\" and \"&Close\""));
    // Moving this button to O ends the clash on C, so the one reported next can only come from the
    // buddy set below.
    close.setText(QStringLiteral("Cl&ose"));
    caption.setBuddy(&save);
    QCOMPARE(MnemonicClash(&window), QStringLiteral("\"&Save\" and \"&Source\""));
}

// Each way of fitting a design passes the control placed so and tells a
// control one pixel off, or with a cut or other text.
void TestGuiFixture::designFaultTellsEachMisfit()
{
    QWidget window;
    QLabel label(QStringLiteral("A caption of some width"), &window);
    label.setObjectName(QStringLiteral("caption"));
    const QSize own = label.sizeHint();
    // The too-narrow case further down gives the label 60 pixels, which is a misfit only if the
    // caption needs more.
    QVERIFY(own.width() > 60);

    label.setGeometry(10, 20, 50, 16);
    QCOMPARE(DesignFault({&label, {10, 20, 50, 16}}), QString());
    QVERIFY(!DesignFault({&label, {10, 20, 51, 16}}).isEmpty());

    label.setGeometry(QRect(QPoint(10, 20), own));
    // Under Fit::OwnSize the design's 0 by 0 is not compared: the size has to be the label's own
    // hint, while position and text still count.
    QCOMPARE(DesignFault({&label, {10, 20, 0, 0}, Fit::OwnSize, "A caption of some width"}), QString());
    QVERIFY(!DesignFault({&label, {10, 21, 0, 0}, Fit::OwnSize}).isEmpty());
    QVERIFY(!DesignFault({&label, {10, 20, 0, 0}, Fit::OwnSize, "Another caption"}).isEmpty());
    label.resize(own.width() - 1, own.height());
    QVERIFY(!DesignFault({&label, {10, 20, 0, 0}, Fit::OwnSize}).isEmpty());

    // A 40-pixel box centred on x = 120: the caption widens about it.
    const QRect box(100, 20, 40, 16);
    // The centre is 100 + 40 / 2 = 120. A caption 141 wide would start at 120 - 70 = 50, the odd
    // pixel falling to the right.
    label.setGeometry(box.left() + box.width() / 2 - own.width() / 2, box.top(), own.width(), box.height());
    QCOMPARE(DesignFault({&label, box, Fit::Wider}), QString());
    // The design's centre moves to 123, further off than the rounding of an odd width can explain.
    QVERIFY(!DesignFault({&label, box.translated(3, 0), Fit::Wider}).isEmpty());
    QVERIFY(!DesignFault({&label, box.adjusted(0, 0, 0, 1), Fit::Wider}).isEmpty());
    // The left edge is 120 - 30 = 90, so the centre is still right and the width alone is at
    // fault.
    label.setGeometry(box.left() + box.width() / 2 - 30, box.top(), 60, box.height());  // too narrow
    QVERIFY(!DesignFault({&label, box, Fit::Wider}).isEmpty());

    // Wrapped into 40 pixels, the caption needs several lines.
    label.setWordWrap(true);
    const int needed = label.heightForWidth(40);
    // If the text fitted into 16 pixels, the label would have the designed height and Fit::Taller
    // would not be put to the test.
    QVERIFY(needed > 16);
    label.setGeometry(10, 20, 40, needed);
    QCOMPARE(DesignFault({&label, {10, 20, 40, 16}, Fit::Taller}), QString());
    QVERIFY(!DesignFault({&label, {10, 20, 41, 16}, Fit::Taller}).isEmpty());
    label.resize(40, needed - 1);
    QVERIFY(!DesignFault({&label, {10, 20, 40, 16}, Fit::Taller}).isEmpty());
}

void TestGuiFixture::runsOffscreen()
{
    // A caller who names a platform gets a skip, not a failure, as the comparison below holds only
    // for the default.
    if (!qEnvironmentVariableIsEmpty("PRAVEX_GUI_TEST_PLATFORM")) QSKIP("platform chosen by the caller");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void TestGuiFixture::answersMessageBoxAndRecordsIt_data()
{
    QTest::addColumn<int>("press");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestGuiFixture::answersMessageBoxAndRecordsIt()
{
    QFETCH(int, press);
    auto seen = ExpectMessageBox(QStringLiteral("Overwrite it?"), QMessageBox::StandardButton(press));
    const auto result = QMessageBox::question(nullptr, QStringLiteral("Some title"), QStringLiteral("Overwrite it?"),
                                              QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(int(result), press);
    // The record is shared with the watchdog and filled while question() blocks, so it is complete
    // by now.
    QVERIFY(seen->seen);
    QVERIFY(seen->matched);
    QCOMPARE(seen->title, QStringLiteral("Some title"));
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->buttons.size(), 2);
    QVERIFY(seen->buttons.contains(QStringLiteral("Yes")));
    QCOMPARE(seen->pressed, press == QMessageBox::Yes ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void TestGuiFixture::pressesButtonByText()
{
    // NoButton leaves the box with just the two buttons added below, which the exact list
    // comparison relies on.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Bad value"), QMessageBox::NoButton);
    QPushButton* retry = box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole);
    QPushButton* other = box.addButton(QStringLiteral("Other"), QMessageBox::RejectRole);
    // The button is asked for as "Retry" although its caption is "&Retry": both the search and the
    // record leave out the mnemonic mark.
    auto seen = ExpectMessageBoxPressing(QStringLiteral("Bad value"), QStringLiteral("Retry"));
    box.exec();
    // Comparing pointers shows that the box itself registered the click, not just that the record
    // names the button.
    QCOMPARE(box.clickedButton(), retry);
    QVERIFY(box.clickedButton() != other);
    QCOMPARE(seen->buttons, (QStringList{QStringLiteral("Retry"), QStringLiteral("Other")}));
    QCOMPARE(seen->pressed, QStringLiteral("Retry"));
}

void TestGuiFixture::answersNestedBoxInOrder()
{
    // A dialog whose button asks for confirmation before accepting, as a file
    // dialog's overwrite prompt does.
    QDialog dialog;
    auto* go = new QPushButton(QStringLiteral("Go"), &dialog);
    QObject::connect(go, &QPushButton::clicked, &dialog, [&dialog] {
        if (QMessageBox::question(&dialog, QStringLiteral("Confirm"), QStringLiteral("Sure?")) == QMessageBox::Yes)
            dialog.accept();
    });
    QStringList order;
    // Answers are used in the order queued: this one for the dialog, the next for its
    // confirmation. click() runs the slot at once and question() blocks inside it, so the second
    // answer is given while this one is still running.
    AnswerNextModal([&order, go](QWidget* modal) {
        order << QString::fromLatin1(modal->metaObject()->className());
        go->click();
    });
    auto seen = ExpectMessageBox(QStringLiteral("Sure?"), QMessageBox::Yes);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // A single entry shows that the confirmation box did not come to this answer as well.
    QCOMPARE(order, QStringList{QStringLiteral("QDialog")});
    QVERIFY(seen->matched);
    QCOMPARE(ModalWatchdog::Instance().PendingAnswers(), 0);
}

void TestGuiFixture::closesAndRecordsUnexpectedBoxes()
{
    // No answer is queued for this box or the dialog after it. Both calls return only because the
    // watchdog closes what it finds, and for the dialog that counts as Rejected.
    QMessageBox::warning(nullptr, QStringLiteral("Title"), QStringLiteral("Surprise"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Plain"));
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    const QStringList unexpected = ModalWatchdog::Instance().TakeUnexpected();
    // A message box is recorded with class, title and text, a plain dialog with class and title
    // only, in the order they appeared.
    QCOMPARE(unexpected, (QStringList{QStringLiteral("QMessageBox \"Title\": \"Surprise\""),
                                      QStringLiteral("QDialog \"Plain\"")}));

    // An answer that never gets its box is counted, for cleanup() to report.
    AnswerNextModal([](QWidget*) {});
    QCOMPARE(ModalWatchdog::Instance().PendingAnswers(), 1);
    // Without this the leftover answer would be reported against this test.
    ModalWatchdog::Instance().DiscardAnswers();
}

void TestGuiFixture::givesEachTestItsOwnFolder_data()
{
    // The same body runs twice; the flag only says whether an earlier row has left a folder to
    // compare with.
    QTest::addColumn<bool>("second");
    QTest::newRow("first") << false;
    QTest::newRow("second") << true;
}

void TestGuiFixture::givesEachTestItsOwnFolder()
{
    QFETCH(bool, second);
    QVERIFY(QDir(TempDir().path()).exists());
    QVERIFY(TempPath(QStringLiteral("x.txt")).startsWith(TempDir().path()));
    if (second) {
        QVERIFY(!previousFolder_.isEmpty());
        QVERIFY(previousFolder_ != TempDir().path());
        // The first row's folder must have been removed by the time the second row runs, not
        // merely replaced.
        QVERIFY(!QDir(previousFolder_).exists());
    }
    // This has to stay last: set any earlier, the checks above would compare the folder with
    // itself.
    previousFolder_ = TempDir().path();
}

void TestGuiFixture::keepsSettingsInTheTestsFolder_data() { givesEachTestItsOwnFolder_data(); }

// HOME, XDG_CONFIG_HOME and every user-scope settings file (the program's
// and Qt's own) lie in a folder of the test's, empty at its start and gone
// after it.
void TestGuiFixture::keepsSettingsInTheTestsFolder()
{
    QFETCH(bool, second);
    const QString config = ConfigPath();
    QCOMPARE(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))), QDir::cleanPath(config));
    // The added slash keeps a sibling from passing as a subfolder: "/a/home2" starts with
    // "/a/home" but not with "/a/home/".
    QVERIFY(config.startsWith(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME"))) + QLatin1Char('/')));
    QCOMPARE(QDir::homePath(), QString::fromLocal8Bit(qgetenv("HOME")));
    for (const char* application : {"QtProject", "Pravex"}) {
        // The name is passed as the organisation with no application, so this opens the
        // organisation-wide file.
        QSettings settings(QSettings::UserScope, QString::fromLatin1(application));
        QVERIFY2(settings.fileName().startsWith(config + QLatin1Char('/')), qPrintable(settings.fileName()));
        QVERIFY(settings.allKeys().isEmpty());  // nothing left from the first row
        // Written after the emptiness check, this gives the second row something to find if the
        // folders were ever shared. The settings object saves it when it goes out of scope.
        settings.setValue(QStringLiteral("Key"), 1);
    }
    if (second) {
        QVERIFY(previousConfig_ != config);
        QVERIFY(!QDir(previousConfig_).exists());
    }
    previousConfig_ = config;
}

PRAVEX_GUI_TEST_MAIN(TestGuiFixture)
#include "test_guitest.moc"
